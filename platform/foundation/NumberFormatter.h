#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Locale.h"

namespace ns {

// Turns numbers into text the way the platform's formatter does in its plain state: no
// number style (plain decimal digits, no grouping), rounding half to even, in the current
// locale unless another is set. One thread at a time.
class NumberFormatter {
public:
    static std::shared_ptr<NumberFormatter> init();
    ~NumberFormatter();
    NumberFormatter(const NumberFormatter&) = delete;
    NumberFormatter& operator=(const NumberFormatter&) = delete;

    // 0 by default: whole numbers only.
    int maximumFractionDigits() const { return m_maximumFractionDigits; }
    void setMaximumFractionDigits(int digits);

    const Locale& locale() const { return m_locale; }
    void setLocale(Locale locale);

    std::string stringFromNumber(double number);

protected:
    NumberFormatter();

private:
    struct Engine;
    Engine& engine();

    Locale m_locale;
    int m_maximumFractionDigits = 0;
    std::unique_ptr<Engine> m_engine; // rebuilt on the next use after a change
};

}
