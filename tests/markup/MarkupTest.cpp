/*
 * Drives CMarkup through parsing, searching, building, saving and loading. Each test makes its own
 * parser, and that parser's position is the state its calls share: find calls move it forward
 * among siblings, getters read the element it rests on, and IntoElem and OutOfElem change the
 * level being searched. The round-trip tests save to a temporary directory and check the result
 * through a second parser.
 */
#include "markup/Markup.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// An A stands on each side of B, told apart by n, so a search that restarts or skips shows up as
// the wrong number.
const char16_t* const kDoc = u"<ROOT><A n=\"1\"/><B n=\"2\"><C>text</C><C>two</C></B><A n=\"3\"/></ROOT>";

TEST(MarkupTest, FindElemSearchesOnlyAfterTheLastFoundElement)
{
    CMarkup xml;
    ASSERT_TRUE(xml.SetDoc(kDoc));
    ASSERT_TRUE(xml.FindElem(u"ROOT"));
    ASSERT_TRUE(xml.IntoElem());
    ASSERT_TRUE(xml.FindElem(u"B"));
    EXPECT_EQ(xml.GetAttrib(u"n"), u"2");
    // The A before B is not found again; the one after it is.
    ASSERT_TRUE(xml.FindElem(u"A"));
    EXPECT_EQ(xml.GetAttrib(u"n"), u"3");
    EXPECT_FALSE(xml.FindElem(u"A"));
    // A failed search keeps the position.
    EXPECT_EQ(xml.GetAttrib(u"n"), u"3");
    // Restarts the search among ROOT's children without leaving ROOT, so the A with n=1 can be
    // found again.
    xml.ResetMainPos();
    ASSERT_TRUE(xml.FindElem(u"A"));
    EXPECT_EQ(xml.GetAttrib(u"n"), u"1");
    EXPECT_EQ(xml.GetAttrib(u"missing"), u"");
}

TEST(MarkupTest, IntoAndOutOfElementsKeepTheOuterPosition)
{
    CMarkup xml;
    ASSERT_TRUE(xml.SetDoc(kDoc));
    EXPECT_FALSE(xml.IntoElem()); // nothing found yet
    ASSERT_TRUE(xml.FindElem());
    EXPECT_EQ(xml.GetTagName(), u"ROOT");
    xml.IntoElem();
    ASSERT_TRUE(xml.FindElem(u"B"));
    ASSERT_TRUE(xml.FindChildElem(u"C"));
    EXPECT_EQ(xml.GetChildData(), u"text");
    // Entering B lands on the child already found, so GetData reads "text" at once and the next
    // search for C gives "two".
    xml.IntoElem();
    EXPECT_EQ(xml.GetData(), u"text");
    ASSERT_TRUE(xml.FindElem(u"C"));
    EXPECT_EQ(xml.GetData(), u"two");
    ASSERT_TRUE(xml.OutOfElem());
    EXPECT_EQ(xml.GetTagName(), u"B");
    // The position is back on B, so the search goes on from there to n=3, not to n=1.
    ASSERT_TRUE(xml.FindElem(u"A"));
    EXPECT_EQ(xml.GetAttrib(u"n"), u"3");
    ASSERT_TRUE(xml.OutOfElem());
    EXPECT_EQ(xml.GetTagName(), u"ROOT");
    EXPECT_FALSE(xml.OutOfElem());
    xml.ResetPos();
    EXPECT_TRUE(xml.FindElem(u"ROOT"));
}

TEST(MarkupTest, BuiltDocumentSurvivesSaveAndLoad)
{
    testsupport::TempDir dir;
    const CString path(dir.file("doc.xml"));
    {
        // This parser is gone before the load, so what the second one reads can come only from the
        // file.
        CMarkup xml;
        ASSERT_TRUE(xml.AddElem(u"DRAW"));
        ASSERT_TRUE(xml.SetAttrib(u"ver", 2));
        xml.IntoElem();
        // The ampersand, angle brackets and non-ASCII letters must be escaped and encoded on
        // saving and come back unchanged.
        ASSERT_TRUE(xml.AddElem(u"LINE", u"中文 & <text>"));
        ASSERT_TRUE(xml.SetAttrib(u"color", u"red"));
        ASSERT_TRUE(xml.AddElem(u"LINE"));
        ASSERT_TRUE(xml.SetAttrib(u"color", u"blue"));
        xml.OutOfElem();
        ASSERT_TRUE(xml.Save(path));
    }
    CMarkup back;
    ASSERT_TRUE(back.Load(path));
    ASSERT_TRUE(back.FindElem(u"DRAW"));
    EXPECT_EQ(back.GetAttrib(u"ver"), u"2");
    ASSERT_TRUE(back.FindChildElem(u"LINE"));
    EXPECT_EQ(back.GetChildAttrib(u"color"), u"red");
    EXPECT_EQ(back.GetChildData(), u"中文 & <text>");
    ASSERT_TRUE(back.FindChildElem(u"LINE"));
    EXPECT_EQ(back.GetChildAttrib(u"color"), u"blue");
    EXPECT_FALSE(back.FindChildElem(u"LINE"));
}

TEST(MarkupTest, ADocumentBegunWithItsDeclarationKeepsItAndTakesSiblingsAtTheTop)
{
    testsupport::TempDir dir;
    const CString path(dir.file("lines.xml"));
    CMarkup xml;
    ASSERT_TRUE(xml.SetDoc(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    for (const char16_t* price : {u"1.5", u"2.5"}) {
        ASSERT_TRUE(xml.AddElem(u"LINE"));
        ASSERT_TRUE(xml.SetAttrib(u"price", price));
    }
    ASSERT_TRUE(xml.Save(path));
    const std::string text = testsupport::ReadFile(dir.file("lines.xml"));
    // Searching backwards from position 0 can match only at the very start, so this is a
    // starts-with test.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << text;
    CMarkup back;
    ASSERT_TRUE(back.Load(path));
    ASSERT_TRUE(back.FindElem(u"LINE"));
    EXPECT_EQ(back.GetAttrib(u"price"), u"1.5");
    ASSERT_TRUE(back.FindElem(u"LINE"));
    EXPECT_EQ(back.GetAttrib(u"price"), u"2.5");
    EXPECT_FALSE(back.FindElem(u"LINE"));
}

TEST(MarkupTest, MissingOrMalformedFilesLoadNothing)
{
    testsupport::TempDir dir;
    CMarkup xml;
    EXPECT_FALSE(xml.Load(CString(dir.file("none.xml"))));
    // B is still open when A's end tag comes, so the text is not well formed.
    testsupport::WriteFile(dir.file("bad.xml"), "<A><B></A>");
    EXPECT_FALSE(xml.Load(CString(dir.file("bad.xml"))));
    EXPECT_FALSE(xml.FindElem());
    EXPECT_FALSE(xml.SetDoc(u"<A>"));
    EXPECT_FALSE(xml.FindElem());
}

} // namespace
