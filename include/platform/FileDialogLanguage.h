// A file dialog that speaks the text library's language in every column:
// folder and file types, sizes and dates. Call before the dialog's folder is
// set. GUI thread only.
#pragma once

class QFileDialog;

// The language tables' texts of the type column: a folder, and a file by its
// suffix ("%s" the suffix).
constexpr unsigned int IDS_FILE_DIALOG_FOLDER = 79751, IDS_FILE_DIALOG_FILE_TYPE = 79752;
// The filter of BMP pictures, its pattern among the words.
constexpr unsigned int IDS_FILE_DIALOG_BMP_FILTER = 79753;

void FollowLanguageInFileDialog(QFileDialog& dlg);
