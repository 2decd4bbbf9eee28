/*
 * Keeps a pugixml document together with three node handles: a level, the element found last on
 * it, and the element found last below that one. Searches move the handles forward, IntoElem and
 * OutOfElem shift them by one level, and the getters and setters act on whatever the main or child
 * handle points at. Text is converted to UTF-8 on its way into pugixml and back to CString on its
 * way out. Load and SetDoc replace the tree, so both reset the handles before they return.
 */
#include "markup/Markup.h"

#include <pugixml.hpp>

#include <sstream>

struct CMarkup::Impl
{
    pugi::xml_document doc;
    pugi::xml_node parent; // the level FindElem searches
    pugi::xml_node main; // the element found last at that level
    pugi::xml_node child; // the element found last below main

    // Puts the level on the document node itself and empties the other two handles. It has to run
    // after the tree is replaced, because the old handles point at nodes that doc.reset() has
    // freed.
    void Reset()
    {
        parent = doc;
        main = pugi::xml_node();
        child = pugi::xml_node();
    }
};

namespace {

// A document keeps the declaration it was given (its encoding among it), so
// that saving it writes that declaration rather than a bare default one.
constexpr unsigned kParse = pugi::parse_default | pugi::parse_declaration;

std::string Narrow(const CString& s) { return s.ToUtf8(); }
CString Wide(const char* s) { return CString(s ? s : ""); }

// The next element sibling after 'from' (or the first element child of
// 'level' when 'from' is empty) whose name matches; an empty name matches any.
pugi::xml_node FindAfter(pugi::xml_node level, pugi::xml_node from, const std::string& name)
{
    if (!level) return pugi::xml_node();
    // Starting behind 'from' lets repeated calls walk the matches: with children a, b, a and the
    // name a, the first call gives the first child, the second call the third child, and the next
    // one an empty node.
    pugi::xml_node n = from ? from.next_sibling() : level.first_child();
    for (; n; n = n.next_sibling()) {
        // The declaration and text nodes are siblings of the elements too, and an empty name would
        // otherwise match them.
        if (n.type() != pugi::node_element) continue;
        if (name.empty() || name == n.name()) return n;
    }
    return pugi::xml_node();
}

pugi::xml_node Append(pugi::xml_node level, pugi::xml_node after, const std::string& name, const CString& data)
{
    // The empty node is the sign of refusal: AddElem and AddChildElem return false on it and leave
    // their positions as they were.
    if (!level || name.empty()) return pugi::xml_node();
    pugi::xml_node n =
        after ? level.insert_child_after(pugi::node_element, after) : level.append_child(pugi::node_element);
    if (!n) return n;
    n.set_name(name.c_str());
    if (!data.IsEmpty()) n.text().set(Narrow(data).c_str());
    return n;
}

std::string FilePath(const CString& path)
{
    std::string p = Narrow(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

} // namespace

CMarkup::CMarkup() : m_p(std::make_unique<Impl>()) { m_p->Reset(); }
CMarkup::~CMarkup() = default;

bool CMarkup::Load(const CString& path)
{
    m_p->doc.reset();
    pugi::xml_parse_result r = m_p->doc.load_file(FilePath(path).c_str(), kParse);
    // A failed parse can leave the part read so far in the document, so it is dropped here.
    if (!r) m_p->doc.reset();
    m_p->Reset();
    return static_cast<bool>(r);
}

bool CMarkup::Save(const CString& path) const
{
    return m_p->doc.save_file(FilePath(path).c_str(), "\t", pugi::format_default, pugi::encoding_utf8);
}

bool CMarkup::SetDoc(const CString& text)
{
    m_p->doc.reset();
    bool ok = true;
    if (!text.IsEmpty()) {
        std::string utf8 = Narrow(text);
        const pugi::xml_parse_result r = m_p->doc.load_buffer(utf8.data(), utf8.size(), kParse);
        // A document begun with its declaration alone, elements to follow,
        // is a start and no error.
        ok = r || r.status == pugi::status_no_document_element;
        if (!ok) m_p->doc.reset();
    }
    m_p->Reset();
    return ok;
}

CString CMarkup::GetDoc() const
{
    std::ostringstream out;
    m_p->doc.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
    return Wide(out.str().c_str());
}

bool CMarkup::FindElem(const CString& name)
{
    pugi::xml_node n = FindAfter(m_p->parent, m_p->main, Narrow(name));
    if (!n) return false;
    m_p->main = n;
    // The old child position belongs to the former main element; emptied, the next child search
    // starts at the new element's first child.
    m_p->child = pugi::xml_node();
    return true;
}

bool CMarkup::FindChildElem(const CString& name)
{
    if (!m_p->main) {
        // With no main position, the first element of the
        // level becomes it before the child search.
        if (!FindElem()) return false;
    }
    pugi::xml_node n = FindAfter(m_p->main, m_p->child, Narrow(name));
    if (!n) return false;
    m_p->child = n;
    return true;
}

bool CMarkup::IntoElem()
{
    if (!m_p->main) return false;
    m_p->parent = m_p->main;
    // The child found last becomes the main position, so a following FindElem goes on behind it.
    // With no child found, it starts at the first element of the new level.
    m_p->main = m_p->child;
    m_p->child = pugi::xml_node();
    return true;
}

bool CMarkup::OutOfElem()
{
    // The document node is no element and cannot become the main position, so the top level has no
    // way up.
    if (!m_p->parent || m_p->parent == m_p->doc) return false;
    m_p->child = m_p->main;
    m_p->main = m_p->parent;
    m_p->parent = m_p->parent.parent();
    return true;
}

void CMarkup::ResetPos() { m_p->Reset(); }

void CMarkup::ResetMainPos()
{
    m_p->main = pugi::xml_node();
    m_p->child = pugi::xml_node();
}

void CMarkup::ResetChildPos() { m_p->child = pugi::xml_node(); }

CString CMarkup::GetTagName() const { return Wide(m_p->main ? m_p->main.name() : ""); }
CString CMarkup::GetChildTagName() const { return Wide(m_p->child ? m_p->child.name() : ""); }

CString CMarkup::GetAttrib(const CString& name) const
{
    return Wide(m_p->main ? m_p->main.attribute(Narrow(name).c_str()).value() : "");
}

CString CMarkup::GetChildAttrib(const CString& name) const
{
    return Wide(m_p->child ? m_p->child.attribute(Narrow(name).c_str()).value() : "");
}

CString CMarkup::GetData() const { return Wide(m_p->main ? m_p->main.text().get() : ""); }
CString CMarkup::GetChildData() const { return Wide(m_p->child ? m_p->child.text().get() : ""); }

bool CMarkup::AddElem(const CString& name, const CString& data)
{
    pugi::xml_node n = Append(m_p->parent, m_p->main, Narrow(name), data);
    if (!n) return false;
    m_p->main = n;
    m_p->child = pugi::xml_node();
    return true;
}

bool CMarkup::AddChildElem(const CString& name, const CString& data)
{
    if (!m_p->main) return false;
    pugi::xml_node n = Append(m_p->main, m_p->child, Narrow(name), data);
    if (!n) return false;
    m_p->child = n;
    return true;
}

namespace {
bool SetAttr(pugi::xml_node n, const CString& name, const std::string& value)
{
    if (!n || name.IsEmpty()) return false;
    std::string key = Narrow(name);
    // An attribute already there is overwritten and a new one goes last, so setting the same name
    // twice leaves one attribute.
    pugi::xml_attribute a = n.attribute(key.c_str());
    if (!a) a = n.append_attribute(key.c_str());
    return a.set_value(value.c_str());
}
} // namespace

bool CMarkup::SetAttrib(const CString& name, const CString& value) { return SetAttr(m_p->main, name, Narrow(value)); }
bool CMarkup::SetAttrib(const CString& name, int value) { return SetAttr(m_p->main, name, std::to_string(value)); }
bool CMarkup::SetChildAttrib(const CString& name, const CString& value)
{
    return SetAttr(m_p->child, name, Narrow(value));
}
bool CMarkup::SetChildAttrib(const CString& name, int value)
{
    return SetAttr(m_p->child, name, std::to_string(value));
}

bool CMarkup::SetData(const CString& data)
{
    if (!m_p->main) return false;
    return m_p->main.text().set(Narrow(data).c_str());
}
