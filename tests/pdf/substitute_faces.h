#pragma once

// The substitute faces the program finds beside itself, loaded before any test
// of the including program draws text (a test program has none beside it). They
// are read once per process, so this holds for every test of that program.

#include "pdf/pdf_fallback_fonts.h"

#include <QString>
#include <gtest/gtest.h>

namespace quorvane::pdftest {

class SubstituteFaces : public ::testing::Environment
{
public:
    void SetUp() override { loadFallbackFonts(QStringLiteral(QUORVANE_SUBSTITUTE_FACES_DIR)); }
};

inline const auto *const kSubstituteFaces =
    ::testing::AddGlobalTestEnvironment(new SubstituteFaces);

} // namespace quorvane::pdftest
