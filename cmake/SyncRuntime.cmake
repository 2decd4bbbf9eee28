# Copies the program folder's initial contents (SRC) into the build's program
# folder (DEST) without ever overwriting a file the user has edited there.
# A manifest remembers the hash of every file this script wrote: a file is
# (re)written only when it is missing or still exactly as last written.
# To reset the program folder, delete the file (or the whole DEST) and build.
set(manifest ${DEST}/.runtime-manifest)
set(known "")
if(EXISTS ${manifest})
  file(STRINGS ${manifest} known)
endif()
set(written "")
file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*)
foreach(rel ${files})
  set(src ${SRC}/${rel})
  set(dst ${DEST}/${rel})
  file(SHA256 ${src} src_hash)
  set(copy FALSE)
  set(record "${src_hash} ${rel}")
  if(NOT EXISTS ${dst})
    set(copy TRUE)
  else()
    file(SHA256 ${dst} dst_hash)
    if(dst_hash STREQUAL src_hash)
      # Up to date; keep it recorded so that a later change in SRC reaches it.
    else()
      list(FIND known "${dst_hash} ${rel}" at)
      if(at GREATER -1)
        set(copy TRUE)        # untouched since we wrote it: take the new version
      else()
        set(record "")        # edited by the user: leave it alone
      endif()
    endif()
  endif()
  if(copy)
    get_filename_component(dir ${dst} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(COPY_FILE ${src} ${dst})
  endif()
  if(record)
    list(APPEND written "${record}")
  endif()
endforeach()
list(JOIN written "\n" text)
file(WRITE ${manifest} "${text}\n")
