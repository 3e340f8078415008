#pragma once

#include "pdf/pdf_encoding.h"

#include <QByteArray>
#include <optional>

namespace quorvane {

class CffFont;
class PdfDictionary;
class PdfXref;
struct PdfEmbeddedProgram;

// The encoding an embedded Type 1 or CFF program carries itself, which a font
// dictionary naming no base encoding starts from. None when the program has no
// table of its own (it names the standard encoding) or there is no such program.
std::optional<PdfEncoding> builtInFontEncoding(const PdfDictionary &fontDescriptor, PdfXref &xref,
                                               const PdfEmbeddedProgram &program);

// The Encoding array of a Type 1 program's clear-text part ("dup code /name put").
std::optional<PdfEncoding> type1BuiltInEncoding(const QByteArray &program);
// The Encoding table of a CFF program, named through its charset.
std::optional<PdfEncoding> cffBuiltInEncoding(const CffFont &font);

} // namespace quorvane
