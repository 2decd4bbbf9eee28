// The XML class of the market-hours and drawing files: a document with a
// current position on three levels (parent, main, child), in the manner of
// the published CMarkup class, on top of pugixml. Only the operations the
// program calls are offered.
//
// FindElem looks for the next element after the main position among the
// children of the parent (from the first child when there is no main
// position yet); FindChildElem does the same one level down. IntoElem makes
// the main position the parent, OutOfElem goes back up.
#pragma once

#include "win/CString.h"

#include <memory>

class CMarkup
{
public:
    CMarkup();
    ~CMarkup();
    CMarkup(const CMarkup&) = delete;
    CMarkup& operator=(const CMarkup&) = delete;

    // Parses the file (a backslash in the path stands for "/"); false when it
    // cannot be read or is not well-formed XML, and the document is empty then.
    bool Load(const CString& path);
    // Writes the document as UTF-8 XML; false when the file cannot be written.
    bool Save(const CString& path) const;
    // Parses a text; an empty text gives an empty document (true).
    bool SetDoc(const CString& text);
    CString GetDoc() const;

    // Next element (of that name; any element for an empty name) after the
    // main position at the current level; it becomes the main position.
    bool FindElem(const CString& name = CString());
    bool FindChildElem(const CString& name = CString());
    bool IntoElem();
    bool OutOfElem();
    // Back to the top of the document (nothing found yet at the top level).
    void ResetPos();
    // Nothing found yet at the current level / below the main position.
    void ResetMainPos();
    void ResetChildPos();

    CString GetTagName() const;
    CString GetChildTagName() const;
    // Attribute and text of the main (child) element; empty when missing.
    CString GetAttrib(const CString& name) const;
    CString GetChildAttrib(const CString& name) const;
    CString GetData() const;
    CString GetChildData() const;

    // Appends an element after the main position's element at the current
    // level (or as the last one when there is none); it becomes the main
    // position. AddChildElem does the same one level down.
    bool AddElem(const CString& name, const CString& data = CString());
    bool AddChildElem(const CString& name, const CString& data = CString());
    bool SetAttrib(const CString& name, const CString& value);
    bool SetAttrib(const CString& name, int value);
    bool SetChildAttrib(const CString& name, const CString& value);
    bool SetChildAttrib(const CString& name, int value);
    bool SetData(const CString& data);

private:
    struct Impl;
    std::unique_ptr<Impl> m_p;
};
