/*
 * Maps the case of single characters with the C library's wide-character functions, bound to one
 * locale object that both mappings share instead of the process locale. ASCII is settled by
 * arithmetic and never reaches the locale.
 */
#include <clocale>
#include <cwctype>

#include <locale.h>

#include "interpreter/unicode.h"

namespace voxmere::interpreter {
namespace {

// The C.UTF-8 locale carries the full Unicode case tables whatever the user's locale is.
locale_t unicodeLocale() {
    // Created once, on first use, and kept for the life of the process; the plain "C" locale steps
    // in when "C.UTF-8" cannot be created.
    static const locale_t locale = [] {
        locale_t created = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        return created ? created : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    }();
    return locale;
}

}  // namespace

char32_t lowerRune(char32_t rune) {
    if (rune < 0x80) return (rune >= 'A' && rune <= 'Z') ? rune + 32 : rune;
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(rune), unicodeLocale()));
}

char32_t upperRune(char32_t rune) {
    if (rune < 0x80) return (rune >= 'a' && rune <= 'z') ? rune - 32 : rune;
    return static_cast<char32_t>(towupper_l(static_cast<wint_t>(rune), unicodeLocale()));
}

}  // namespace voxmere::interpreter
