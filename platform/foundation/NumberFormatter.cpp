#include "platform/foundation/NumberFormatter.h"

#include <algorithm>

#include <unicode/unum.h>
#include <unicode/ustring.h>

#include "platform/foundation/Log.h"

namespace ns {

namespace {

std::string toUTF8(const std::u16string& text)
{
    std::string utf8(text.size() * 3, '\0');
    std::int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8(utf8.data(), static_cast<std::int32_t>(utf8.size()), &length, text.data(), static_cast<std::int32_t>(text.size()), &status);
    utf8.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    return utf8;
}

}

struct NumberFormatter::Engine {
    struct Closer {
        void operator()(UNumberFormat* format) const { unum_close(format); }
    };
    std::unique_ptr<UNumberFormat, Closer> format;
};

std::shared_ptr<NumberFormatter> NumberFormatter::init()
{
    return std::shared_ptr<NumberFormatter>(new NumberFormatter());
}

NumberFormatter::NumberFormatter()
    : m_locale(Locale::currentLocale())
{
}

NumberFormatter::~NumberFormatter() = default;

void NumberFormatter::setMaximumFractionDigits(int digits)
{
    m_maximumFractionDigits = std::max(digits, 0);
    m_engine.reset();
}

void NumberFormatter::setLocale(Locale locale)
{
    m_locale = std::move(locale);
    m_engine.reset();
}

NumberFormatter::Engine& NumberFormatter::engine()
{
    if (m_engine)
        return *m_engine;
    m_engine = std::make_unique<Engine>();
    static constexpr UChar kPattern[] = { u'#' };
    UErrorCode status = U_ZERO_ERROR;
    m_engine->format.reset(unum_open(UNUM_PATTERN_DECIMAL, kPattern, 1, m_locale.identifier().c_str(), nullptr, &status));
    if (U_FAILURE(status))
        logf("NumberFormatter: no formatter for locale {}: {}", m_locale.identifier(), u_errorName(status));
    if (auto* format = m_engine->format.get()) {
        unum_setAttribute(format, UNUM_GROUPING_USED, 0);
        unum_setAttribute(format, UNUM_MAX_FRACTION_DIGITS, m_maximumFractionDigits);
        unum_setAttribute(format, UNUM_ROUNDING_MODE, UNUM_ROUND_HALFEVEN);
    }
    return *m_engine;
}

std::string NumberFormatter::stringFromNumber(double number)
{
    // Without an engine the number is still shown, in the POSIX form.
    auto* format = engine().format.get();
    if (!format)
        return fmt::format("{}", number);
    std::u16string text(64, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    auto length = unum_formatDouble(format, number, text.data(), static_cast<std::int32_t>(text.size()), nullptr, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        text.resize(static_cast<std::size_t>(length));
        status = U_ZERO_ERROR;
        length = unum_formatDouble(format, number, text.data(), length, nullptr, &status);
    }
    if (U_FAILURE(status))
        return fmt::format("{}", number);
    text.resize(static_cast<std::size_t>(length));
    return toUTF8(text);
}

}
