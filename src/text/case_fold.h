// Case in code page 437 as a lookup that ignores it sees a name: the key
// under which two names that differ only in case are the same name. The
// lookup of names folds the names it is given so, and the host's listings
// key the entries of a directory alike.
#ifndef KORVENAL_TEXT_CASE_FOLD_H_
#define KORVENAL_TEXT_CASE_FOLD_H_

#include <string_view>

#include "text/short_text.h"

// A name's byte as a lookup that ignores case compares it: the letters a to z,
// and the code page 437 letters whose other case is in code page 437 too
// (ç ü é ä å æ ö ñ σ φ), in upper case, as Windows folds them; every other
// byte as it is. Case is ignored only where code page 437 has both forms: the
// other accented letters (â, à, ê, ...) and ß, µ, δ, ... have no capital in
// it, so they match only themselves.
char FoldDosChar(char byte);

// `text` with every byte folded by FoldDosChar: the key under which two
// names that differ only in case are the same name.
void FoldDosName(ShortText<>& text);

// The key of a host entry name into `key` (room for kMaxTextLength bytes):
// its code page 437 bytes, folded as FoldDosName folds them. Returns its length,
// or -1 for a name that is not code page 437 text, which has no key and
// matches only when spelled exactly.
int FoldName(std::string_view utf8, char* key);

#endif  // KORVENAL_TEXT_CASE_FOLD_H_
