// Every file the program reads from its own folder is either shipped in the
// program folder's initial contents or made by the program before it reads
// it. A file that is neither would show a person an empty page, a blank
// picture or silence: the trade disclaimer once asked for agreement to an
// empty page that way.
#include "orders/DlgTradeMZSM.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

// Works in two passes over the folder named by RAVN5_RUNTIME: first a table of relative paths kept
// by hand, then the disclaimer pages under the names the dialog itself computes. The table is not
// derived from the program's sources, so a newly read file is covered once it gets a row here.
// Both passes use EXPECT, so one run reports each missing file instead of stopping at the first.
TEST(ShippedFiles, EveryFileTheProgramReadsFromItsFolderIsShippedOrMadeByIt)
{
    const char* root = std::getenv("RAVN5_RUNTIME");
    // getenv gives null when the variable is unset; the && then keeps is_directory from building a
    // path out of null. ASSERT leaves the test here because the joins below need a valid root.
    ASSERT_TRUE(root && fs::is_directory(root)) << "the tests know the shipped program folder";
    struct Entry
    {
        const char* path;
        // The loop tests this for null and nothing else; the text is a note to the reader and is
        // not printed.
        const char* madeBy; // null: shipped
    };
    // Paths stay relative, without a leading slash: joining an absolute path with operator/ would
    // drop the root, so "/img/main.ico" would be looked up from the top of the file system.
    const Entry files[] = {
        // configuration
        {"config/zqclt.ini", nullptr},
        {"config/zqsvr.ini", nullptr},
        {"config/zqsvrReal.ini", nullptr},
        {"config/demo/zqsvr.ini", nullptr},
        {"config/real/zqsvr.ini", nullptr},
        {"config/demo/Morrin.ini", nullptr},
        {"config/real/Morrin.ini", nullptr},
        {"config/gamename.xml", nullptr},
        {"config/gamename1.xml", nullptr},
        {"config/gamename2.xml", nullptr},
        {"config/custom.ini", nullptr},
        {"config/rsa_public.pem", nullptr},
        {"config/zqsvrback.ini", "the server lists' backup, written before it is read"},
        {"config/webmsg_account.ini", "the message centre's account notes"},
        {"config/MsgVersion.txt", "the version check's answer"},
        // pages
        {"htmlpage/blank.html", nullptr},
        {"htmlpage/busy.html", nullptr},
        {"htmlpage/busy_white.html", nullptr},
        {"htmlpage/cjrl.html", nullptr},
        {"htmlpage/hotkeyhelppage.html", nullptr},
        {"htmlpage/hotkeyhelppage_tr.html", nullptr},
        {"htmlpage/sysmsgpage2.html", nullptr},
        {"htmlpage/Disclaimer.html", nullptr},
        {"htmlpage/Disclaimer_white.html", nullptr},
        {"htmlpage/Disclaimer_tr.html", nullptr},
        {"htmlpage/Disclaimer_tr_white.html", nullptr},
        {"htmlpage/Disclaimer_en.html", nullptr},
        {"htmlpage/Disclaimer_meg.html", nullptr},
        {"htmlpage/Disclaimer_meg_white.html", nullptr},
        {"htmlpage/Disclaimer_meg_tr.html", nullptr},
        {"htmlpage/Disclaimer_meg_tr_white.html", nullptr},
        {"htmlpage/Disclaimer_meg_en.html", nullptr},
        {"htmlpage/Disclaimer_meg_en_white.html", nullptr},
        {"webdlg/WebPageDlg1.htm", nullptr},
        {"webdlg/WebPageDlg1_white.htm", nullptr},
        {"webdlg/images/new.png", nullptr},
        {"webdlg/right_template.html", nullptr},
        {"webdlg/right_template_white.html", nullptr},
        {"webdlg/right.html", "the message centre, from its template"},
        {"webdlg/right_white.html", "the message centre, from its template"},
        {"webdlg/right_noNews.html", "the message centre, from its template"},
        {"webdlg/right_noNews_white.html", "the message centre, from its template"},
        // pictures
        {"img/main.ico", nullptr},
        {"img/html-logo.ico", nullptr},
        {"img/main-logo.png", nullptr},
        {"img/main-logo-white.png", nullptr},
        {"img/mini-logo.png", nullptr},
        {"img/mini-logo-white.png", nullptr},
        {"img/f11-logo.png", nullptr},
        {"img/mianzeshengming-bk.bmp", nullptr},
        {"img/mianzeshengming-white-bk.bmp", nullptr},
        {"img/loading.gif", nullptr},
        {"load.gif", nullptr},
        {"img/button-yellow.png", nullptr},
        {"img/contact_icon.png", nullptr},
        {"img/deposit_icon.png", nullptr},
        {"img/indent/gofront_black.png", nullptr},
        {"img/indent/gofront_white.png", nullptr},
        {"img/exit_icon.png", nullptr},
        {"img/main_icon.png", nullptr},
        {"img/black/default-setting-ok.png", nullptr},
        {"img/white/default-setting-ok.png", nullptr},
        {"img/black/BusinessWnd_Max.png", nullptr},
        {"img/black/BusinessWnd_Restore.png", nullptr},
        {"img/white/BusinessWnd_Max.png", nullptr},
        {"img/white/BusinessWnd_Restore.png", nullptr},
        // sounds
        {"sound/deal_build.wav", nullptr},
        {"sound/deal_close.wav", nullptr},
        {"sound/pending_order.wav", nullptr},
        {"sound/pl_set.wav", nullptr},
        {"sound/margin_warn.wav", nullptr},
    };
    for (const Entry& e : files) {
        // A file the program makes may rightly be absent from the initial contents, so its row is
        // recorded but not checked.
        if (e.madeBy) continue;
        const fs::path p = fs::path(root) / e.path;
        // The order matters: file_size throws for a missing file, and the && stops before it, so
        // the row fails with its name and the loop goes on. A file of zero bytes fails too, as it
        // would show as blank as a missing one.
        EXPECT_TRUE(fs::is_regular_file(p) && fs::file_size(p) > 0) << e.path << " is neither shipped nor made";
    }
    // The trade disclaimer's pages by the names the dialog asks for: three
    // languages in both skins.
    for (int lang : {0, 1, 2})
        for (bool white : {false, true}) {
            // Asking the dialog for the name catches a page renamed in PagePath while the table
            // still lists the old one. Three languages by two skins make six lookups.
            const std::string rel = CDlgTradeMZSM::PagePath(lang, white).ToUtf8();
            // This checks existence alone; the size check comes from the table, for pages that
            // have a row there.
            EXPECT_TRUE(fs::is_regular_file(fs::path(root) / rel)) << rel;
        }
}
