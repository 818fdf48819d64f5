#pragma once

#include "support/DecimalCommaLocale.h"

#include <QLocale>

namespace ostrel_test {

// The German locale for the C library and as the toolkit's default locale, as a German user's studio runs.
class QtDecimalCommaLocale {
public:
    QtDecimalCommaLocale() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    ~QtDecimalCommaLocale() { QLocale::setDefault(saved); }

    QtDecimalCommaLocale(const QtDecimalCommaLocale&) = delete;
    QtDecimalCommaLocale& operator=(const QtDecimalCommaLocale&) = delete;

private:
    DecimalCommaLocale cLibrary;
    QLocale saved;
};

} // namespace ostrel_test
