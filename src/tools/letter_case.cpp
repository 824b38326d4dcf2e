/*
 * Changes the case of UTF-8 text one code point at a time: mapped_case decodes a character, runs
 * it through towupper_l or towlower_l and encodes the result into a new string. The mapping takes
 * the locale as an argument, but mbrtowc and wcrtomb read it from the calling thread, so
 * ThreadLocale switches the thread over for the length of the call.
 */
#include "tools/letter_case.hpp"

#include <locale.h>
#include <wctype.h>

#include <climits>
#include <cwchar>

#include "core/errors.hpp"

namespace corvalo {
namespace {

// Made once and kept for the process.
locale_t utf8_locale() {
    // A throw leaves the static unset, so a later call tries again.
    static const locale_t locale = [] {
        const locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
        if (made == locale_t{}) throw RuntimeError("The C library has no \"C.UTF-8\" locale");
        return made;
    }();
    return locale;
}

// The calling thread converts multibyte text by `locale` while this lives.
class ThreadLocale {
public:
    explicit ThreadLocale(locale_t locale) : previous_(uselocale(locale)) {}
    ~ThreadLocale() { uselocale(previous_); }
    ThreadLocale(const ThreadLocale&) = delete;
    ThreadLocale& operator=(const ThreadLocale&) = delete;

private:
    locale_t previous_;
};

using CaseMapping = wint_t (*)(wint_t, locale_t);

std::string mapped_case(const std::string& text, CaseMapping mapping) {
    const locale_t locale = utf8_locale();
    const ThreadLocale utf8(locale);
    std::string result;
    std::mbstate_t decoding{};
    std::mbstate_t encoding{};
    for (std::size_t index = 0; index < text.size();) {
        wchar_t character = 0;
        std::size_t length = std::mbrtowc(&character, text.data() + index, text.size() - index, &decoding);
        // -1 is an invalid sequence, -2 one cut off by the end of the text; the part already
        // mapped is dropped.
        if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2)) return text;
        // With a length of 0 the index would stand still and the loop would not end.
        if (length == 0) length = 1;  // a NUL byte
        char encoded[MB_LEN_MAX];
        const auto mapped = static_cast<wchar_t>(mapping(static_cast<wint_t>(character), locale));
        result.append(encoded, std::wcrtomb(encoded, mapped, &encoding));
        index += length;
    }
    return result;
}

}  // namespace

std::string upper_case(const std::string& text) { return mapped_case(text, towupper_l); }

std::string lower_case(const std::string& text) { return mapped_case(text, towlower_l); }

}  // namespace corvalo
