#pragma once
// Collation keys for the natural order's runs of non-ASCII text, from ICU: with the "zh"
// collator Chinese names sort by their pinyin (北京 before 海南 before 上海), as file managers
// on a Chinese desktop sort them.
#include <string_view>

#include "text/NaturalOrder.h"

// A TextCollation by the ICU collator of `locale` ("zh" for pinyin) at primary strength, so
// that accents and case do not separate names that the natural order's byte tie-break will
// separate anyway. Empty (code point order) when ICU has no collator for it. The collation may
// be called from several threads at once: each thread works with a clone of its own.
TextCollation LocaleCollation(std::string_view locale);
