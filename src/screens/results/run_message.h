#pragma once
// A failed run's text as the Results page shows it. The text comes from the
// worker or a server and may be anything: tens of kilobytes, control
// characters, markup. The page shows a few lines of it as plain text and the
// whole of it, cleaned, behind a details control.
#include <QString>

namespace corvane {

// Lines and characters of the short form.
inline constexpr int kRunMessageLines = 4;
inline constexpr int kRunMessageChars = 360;

// `text` without control characters: line breaks (LF, CR LF, a lone CR) kept
// as LF, a tab as a space, every other control character (C0, DEL, C1, and
// the Unicode line and paragraph separators) left out; blanks at the ends
// trimmed.
QString plainRunMessage(const QString& text);

// The first kRunMessageLines lines of plainRunMessage(text), at most
// kRunMessageChars characters in all, ending in an ellipsis where anything
// was cut; empty lines skipped.
QString shortRunMessage(const QString& text);

// True when shortRunMessage(text) leaves part of plainRunMessage(text) out.
bool runMessageIsCut(const QString& text);

}  // namespace corvane
