/*
 * Packs named byte strings into an archive file and unpacks an archive held in memory, both
 * through libzip. Writing only queues the entries; their bytes are read in zip_close, so the
 * file's success is known only there. Reading charges each entry's stated size to one shared
 * budget before unpacking it. Entries read before a failure stay in the output, so it is complete
 * only when the result is true.
 */
#include "zip/ZipArchive.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

void ZipSetError(std::string* error, const std::string& text)
{
    if (error) *error = text;
}

} // namespace

bool WriteZipArchive(const std::string& path, const std::vector<tagZipEntry>& entries, std::string* error)
{
    // The old file goes first, so a later failure does not leave the previous archive to be taken
    // for the new one.
    std::remove(path.c_str());
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        ZipSetError(error, zip_error_strerror(&e));
        zip_error_fini(&e);
        return false;
    }
    for (const tagZipEntry& entry : entries) {
        // The archive copies the bytes when it is closed; they live till then.
        zip_source_t* src = zip_source_buffer(archive, entry.strData.data(), entry.strData.size(), 0);
        if (!src) {
            ZipSetError(error, zip_strerror(archive));
            zip_discard(archive);
            return false;
        }
        const zip_int64_t index =
            zip_file_add(archive, entry.strName.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        // The archive owns the source only after a successful add; on failure it must still be
        // freed here.
        if (index < 0) {
            ZipSetError(error, zip_strerror(archive));
            zip_source_free(src);
            zip_discard(archive);
            return false;
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
    }
    // A failed close leaves the archive open, so it still has to be discarded.
    if (zip_close(archive) != 0) {
        ZipSetError(error, zip_strerror(archive));
        zip_discard(archive);
        std::remove(path.c_str());
        return false;
    }
    return true;
}

bool ReadZipArchive(const std::string& bytes, std::vector<tagZipEntry>& out, size_t maxUnpacked)
{
    out.clear();
    zip_error_t e;
    zip_error_init(&e);
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &e);
    if (!src) {
        zip_error_fini(&e);
        return false;
    }
    zip_t* archive = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &e);
    zip_error_fini(&e);
    if (!archive) {
        zip_source_free(src);
        return false;
    }
    bool ok = true;
    size_t budget = maxUnpacked;
    const zip_int64_t n = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < n && ok; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            !(st.valid & ZIP_STAT_NAME)) {
            ok = false;
            break;
        }
        // Comparing before subtracting keeps the unsigned budget from wrapping. With 100 allowed,
        // entries of 60 and 50 fail at the second, as only 40 remain.
        if (st.size > budget) {
            ok = false;
            break;
        }
        budget -= static_cast<size_t>(st.size);
        zip_file_t* f = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (!f) {
            ok = false;
            break;
        }
        tagZipEntry entry;
        entry.strName = st.name;
        // In pieces: the entry grows with what is unpacked, not with what it claims.
        char chunk[16 * 1024];
        // Counts down from the stated size: 40000 bytes come as 16384, 16384 and 7232. A remainder
        // means the data ended early or failed to unpack, and the whole read fails.
        zip_uint64_t left = st.size;
        while (left > 0) {
            const zip_int64_t got = zip_fread(f, chunk, std::min<zip_uint64_t>(left, sizeof chunk));
            if (got <= 0) break;
            entry.strData.append(chunk, static_cast<size_t>(got));
            left -= static_cast<zip_uint64_t>(got);
        }
        zip_fclose(f);
        if (left != 0)
            ok = false;
        else
            out.push_back(std::move(entry));
    }
    zip_close(archive); // read-only: frees the source too
    return ok;
}
