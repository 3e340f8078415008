#include "pdf/pdf_color_space.h"

#include "pdf/pdf_filters.h"
#include "pdf/pdf_lexer.h"
#include "pdf/pdf_object.h"
#include "pdf/pdf_xref.h"

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {

// Nested colour spaces (an indexed space over a separation over an ICC space)
// stop here.
constexpr int kMaxSpaceDepth = 8;
// A calculator program longer than this is no tint transform a producer writes.
constexpr int kMaxCalculatorTokens = 2000;
constexpr int kMaxCalculatorStack = 100;
// The largest sample table a tint transform may bring.
constexpr qsizetype kMaxSamples = 1 << 20;

QVector<double> numbersOf(const PdfObjectPtr &object, PdfXref &xref)
{
    QVector<double> out;
    if (const PdfArray *array = xref.resolve(object)->asArray()) {
        for (const PdfObjectPtr &item : array->items()) {
            const PdfNumber *number = xref.resolve(item)->asNumber();
            out.append(number ? number->doubleValue() : 0.0);
        }
    }
    return out;
}

double clampTo(double v, const QVector<double> &range, qsizetype i)
{
    if (2 * i + 1 >= range.size())
        return v;
    return std::clamp(v, std::min(range[2 * i], range[2 * i + 1]),
                      std::max(range[2 * i], range[2 * i + 1]));
}

} // namespace

// A tint transform: exponential, one-input sampled, or a straight-line
// calculator program. Other kinds stay unread, and the tint then reads as ink.
struct PdfColorSpace::Function
{
    enum class Type { exponential, sampled, calculator };
    Type type = Type::exponential;
    QVector<double> domain, range;
    // exponential
    QVector<double> c0{0}, c1{1};
    double exponent = 1;
    // sampled: one input, outputs per sample, values scaled to 0..1
    int sampleCount = 0;
    QVector<double> samples;
    QVector<double> encode, decode;
    // calculator: numbers and operator names in order
    QList<QByteArray> program;

    static std::shared_ptr<const Function> read(const PdfObjectPtr &object, PdfXref &xref);
    std::optional<QVector<double>> evaluate(const QVector<double> &in) const;

private:
    std::optional<QVector<double>> run(QVector<double> stack) const;
};

std::shared_ptr<const PdfColorSpace::Function>
PdfColorSpace::Function::read(const PdfObjectPtr &object, PdfXref &xref)
{
    const PdfObjectPtr resolved = xref.resolve(object);
    const PdfStream *stream = resolved->asStream();
    const PdfDictionary *d = stream ? &stream->dictionary() : resolved->asDictionary();
    if (!d)
        return nullptr;
    const PdfNumber *typeNumber = xref.resolve(d->get("FunctionType"))->asNumber();
    if (!typeNumber)
        return nullptr;
    auto f = std::make_shared<Function>();
    f->domain = numbersOf(d->get("Domain"), xref);
    f->range = numbersOf(d->get("Range"), xref);
    switch (typeNumber->intValue()) {
    case 2: {
        f->type = Type::exponential;
        if (d->containsKey("C0"))
            f->c0 = numbersOf(d->get("C0"), xref);
        if (d->containsKey("C1"))
            f->c1 = numbersOf(d->get("C1"), xref);
        const PdfNumber *n = xref.resolve(d->get("N"))->asNumber();
        f->exponent = n ? n->doubleValue() : 1;
        if (f->c0.size() != f->c1.size() || f->c0.isEmpty())
            return nullptr;
        return f;
    }
    case 0: {
        f->type = Type::sampled;
        const QVector<double> size = numbersOf(d->get("Size"), xref);
        const PdfNumber *bitsNumber = xref.resolve(d->get("BitsPerSample"))->asNumber();
        const int bits = bitsNumber ? int(bitsNumber->intValue()) : 0;
        const qsizetype outputs = f->range.size() / 2;
        if (!stream || size.size() != 1 || size[0] < 1 || size[0] > kMaxSamples || outputs < 1 ||
            !(bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 12 || bits == 16 ||
              bits == 24 || bits == 32))
            return nullptr;
        f->sampleCount = int(size[0]);
        if (qsizetype(f->sampleCount) * outputs > kMaxSamples)
            return nullptr;
        const QByteArray data = applyPdfFilters(*stream, xref.resolver()).data;
        const auto *bytes = reinterpret_cast<const unsigned char *>(data.constData());
        const double maximum = std::pow(2.0, bits) - 1;
        qint64 bit = 0;
        for (qsizetype i = 0; i < qsizetype(f->sampleCount) * outputs; ++i, bit += bits) {
            if ((bit + bits + 7) / 8 > data.size())
                return nullptr;
            quint64 value = 0;
            for (int k = 0; k < bits; ++k) {
                const qint64 at = bit + k;
                value = value << 1 | ((bytes[at >> 3] >> (7 - (at & 7))) & 1);
            }
            f->samples.append(double(value) / maximum);
        }
        f->encode = numbersOf(d->get("Encode"), xref);
        if (f->encode.size() < 2)
            f->encode = {0, double(f->sampleCount - 1)};
        f->decode = numbersOf(d->get("Decode"), xref);
        if (f->decode.size() < 2 * outputs)
            f->decode = f->range;
        return f;
    }
    case 4: {
        f->type = Type::calculator;
        if (!stream)
            return nullptr;
        PdfLexer lexer(applyPdfFilters(*stream, xref.resolver()).data);
        int depth = 0;
        for (;;) {
            const PdfToken token = lexer.nextToken();
            if (token.type == TokenType::eof || f->program.size() > kMaxCalculatorTokens)
                break;
            if (token.type == TokenType::integer || token.type == TokenType::real) {
                f->program.append(QByteArray::number(
                    token.type == TokenType::integer ? double(token.intValue) : token.realValue,
                    'g', 17));
            } else if (token.type == TokenType::keyword) {
                // Braces reach the lexer as keywords of their own.
                if (token.text == "{") {
                    if (++depth > 1)
                        return nullptr; // conditionals: not read
                } else if (token.text == "}") {
                    --depth;
                } else {
                    f->program.append(token.text);
                }
            } else {
                return nullptr;
            }
        }
        return f;
    }
    default:
        return nullptr;
    }
}

std::optional<QVector<double>> PdfColorSpace::Function::evaluate(const QVector<double> &input) const
{
    QVector<double> in = input;
    for (qsizetype i = 0; i < in.size(); ++i)
        in[i] = clampTo(in[i], domain, i);
    std::optional<QVector<double>> out;
    switch (type) {
    case Type::exponential: {
        const double x = in.value(0);
        QVector<double> values;
        for (qsizetype j = 0; j < c0.size(); ++j)
            values.append(c0[j] + std::pow(std::max(x, 0.0), exponent) * (c1[j] - c0[j]));
        out = values;
        break;
    }
    case Type::sampled: {
        const double d0 = domain.value(0, 0), d1 = domain.value(1, 1);
        const double x = d1 == d0 ? 0 : (in.value(0) - d0) / (d1 - d0);
        const double e =
            std::clamp(encode[0] + x * (encode[1] - encode[0]), 0.0, double(sampleCount - 1));
        const int lower = int(std::floor(e));
        const int upper = std::min(lower + 1, sampleCount - 1);
        const double t = e - lower;
        const qsizetype outputs = range.size() / 2;
        QVector<double> values;
        for (qsizetype j = 0; j < outputs; ++j) {
            const double s =
                samples[lower * outputs + j] * (1 - t) + samples[upper * outputs + j] * t;
            values.append(decode[2 * j] + s * (decode[2 * j + 1] - decode[2 * j]));
        }
        out = values;
        break;
    }
    case Type::calculator:
        out = run(in);
        break;
    }
    if (out) {
        for (qsizetype j = 0; j < out->size(); ++j)
            (*out)[j] = clampTo((*out)[j], range, j);
    }
    return out;
}

std::optional<QVector<double>> PdfColorSpace::Function::run(QVector<double> stack) const
{
    const auto need = [&](qsizetype n) { return stack.size() >= n; };
    for (const QByteArray &op : program) {
        if (stack.size() > kMaxCalculatorStack)
            return std::nullopt;
        bool isNumber = false;
        const double number = op.toDouble(&isNumber);
        if (isNumber) {
            stack.append(number);
            continue;
        }
        if (op == "dup") {
            if (!need(1))
                return std::nullopt;
            stack.append(stack.last());
        } else if (op == "pop") {
            if (!need(1))
                return std::nullopt;
            stack.removeLast();
        } else if (op == "exch") {
            if (!need(2))
                return std::nullopt;
            std::swap(stack[stack.size() - 1], stack[stack.size() - 2]);
        } else if (op == "index") {
            if (!need(1))
                return std::nullopt;
            const qsizetype n = qsizetype(stack.takeLast());
            if (n < 0 || !need(n + 1))
                return std::nullopt;
            stack.append(stack[stack.size() - 1 - n]);
        } else if (op == "copy") {
            if (!need(1))
                return std::nullopt;
            const qsizetype n = qsizetype(stack.takeLast());
            if (n < 0 || !need(n))
                return std::nullopt;
            stack.append(stack.mid(stack.size() - n));
        } else if (op == "roll") {
            if (!need(2))
                return std::nullopt;
            const qsizetype j = qsizetype(stack.takeLast());
            const qsizetype n = qsizetype(stack.takeLast());
            if (n < 0 || !need(n))
                return std::nullopt;
            if (n > 0) {
                const auto first = stack.end() - n;
                const qsizetype shift = ((j % n) + n) % n;
                std::rotate(first, stack.end() - shift, stack.end());
            }
        } else if (op == "neg" || op == "abs" || op == "sqrt" || op == "floor" || op == "ceiling" ||
                   op == "round" || op == "truncate" || op == "cvr" || op == "cvi") {
            if (!need(1))
                return std::nullopt;
            double &x = stack.last();
            if (op == "neg")
                x = -x;
            else if (op == "abs")
                x = std::abs(x);
            else if (op == "sqrt")
                x = std::sqrt(std::max(x, 0.0));
            else if (op == "floor")
                x = std::floor(x);
            else if (op == "ceiling")
                x = std::ceil(x);
            else if (op == "round")
                x = std::floor(x + 0.5);
            else if (op == "truncate" || op == "cvi")
                x = std::trunc(x);
        } else if (op == "add" || op == "sub" || op == "mul" || op == "div" || op == "exp") {
            if (!need(2))
                return std::nullopt;
            const double b = stack.takeLast();
            double &a = stack.last();
            if (op == "add")
                a += b;
            else if (op == "sub")
                a -= b;
            else if (op == "mul")
                a *= b;
            else if (op == "div")
                a = b == 0 ? 0 : a / b;
            else
                a = std::pow(a, b);
        } else {
            return std::nullopt;
        }
        if (!std::isfinite(stack.isEmpty() ? 0 : stack.last()))
            return std::nullopt;
    }
    return stack;
}

namespace {

int componentsOfDeviceName(const QByteArray &name)
{
    if (name == "DeviceGray" || name == "G" || name == "CalGray")
        return 1;
    if (name == "DeviceRGB" || name == "RGB" || name == "CalRGB")
        return 3;
    if (name == "DeviceCMYK" || name == "CMYK")
        return 4;
    return 0;
}

} // namespace

std::shared_ptr<const PdfColorSpace> PdfColorSpace::fromObject(const PdfObjectPtr &object,
                                                               PdfXref &xref)
{
    struct Reader
    {
        PdfXref &xref;
        std::shared_ptr<const PdfColorSpace> read(const PdfObjectPtr &object, int depth)
        {
            auto space = std::make_shared<PdfColorSpace>();
            const PdfObjectPtr resolved = xref.resolve(object);
            if (const PdfName *name = resolved->asName()) {
                space->m_kind = byComponents(componentsOfDeviceName(name->name()));
                if (name->name() == "Pattern")
                    space->m_kind = Kind::pattern;
                return space;
            }
            const PdfArray *array = resolved->asArray();
            if (!array || array->size() == 0 || depth > kMaxSpaceDepth)
                return space;
            const PdfName *familyName = xref.resolve(array->at(0))->asName();
            const QByteArray family = familyName ? familyName->name() : QByteArray();
            if (family == "ICCBased") {
                const PdfStream *profile = xref.resolve(array->at(1))->asStream();
                const PdfNumber *n =
                    profile ? xref.resolve(profile->dictionary().get("N"))->asNumber() : nullptr;
                space->m_kind = byComponents(n ? int(n->intValue()) : 0);
            } else if (family == "CalGray" || family == "CalRGB") {
                space->m_kind = byComponents(componentsOfDeviceName(family));
            } else if (family == "Pattern") {
                space->m_kind = Kind::pattern;
            } else if ((family == "Separation" || family == "DeviceN") && array->size() >= 4) {
                space->m_kind = Kind::tint;
                const PdfArray *names = xref.resolve(array->at(1))->asArray();
                space->m_inputs = family == "DeviceN" && names ? int(names->size()) : 1;
                space->m_base = read(array->at(2), depth + 1);
                space->m_function = Function::read(array->at(3), xref);
            } else if ((family == "Indexed" || family == "I") && array->size() >= 4) {
                space->m_kind = Kind::indexed;
                space->m_base = read(array->at(1), depth + 1);
                const PdfNumber *hival = xref.resolve(array->at(2))->asNumber();
                space->m_highest = std::clamp(int(hival ? hival->intValue() : 0), 0, 255);
                const PdfObjectPtr lookup = xref.resolve(array->at(3));
                if (const PdfString *string = lookup->asString())
                    space->m_palette = string->bytes();
                else if (const PdfStream *stream = lookup->asStream())
                    space->m_palette = applyPdfFilters(*stream, xref.resolver()).data;
            }
            return space;
        }
        static Kind byComponents(int n)
        {
            return n == 1 ? Kind::gray : n == 3 ? Kind::rgb : n == 4 ? Kind::cmyk : Kind::byCount;
        }
    };
    return Reader{xref}.read(object, 0);
}

std::optional<PdfDeviceColor> PdfColorSpace::colorOf(const QVector<double> &c) const
{
    switch (m_kind) {
    case Kind::gray:
        return c.size() >= 1 ? std::optional(pdfGrayColor(c[0])) : std::nullopt;
    case Kind::rgb:
        return c.size() >= 3 ? std::optional(PdfDeviceColor{c[0], c[1], c[2]}) : std::nullopt;
    case Kind::cmyk:
        return c.size() >= 4 ? std::optional(pdfCmykColor(c[0], c[1], c[2], c[3])) : std::nullopt;
    case Kind::pattern:
        return std::nullopt;
    case Kind::indexed: {
        if (c.isEmpty() || !m_base)
            return std::nullopt;
        const int n = m_base->m_kind == Kind::gray ? 1 : m_base->m_kind == Kind::cmyk ? 4 : 3;
        const int index = std::clamp(int(std::lround(c[0])), 0, m_highest);
        if (qsizetype(index + 1) * n > m_palette.size())
            return std::nullopt;
        QVector<double> base;
        for (int k = 0; k < n; ++k)
            base.append(quint8(m_palette[index * n + k]) / 255.0);
        return m_base->colorOf(base);
    }
    case Kind::tint: {
        if (c.size() < m_inputs)
            return std::nullopt;
        const QVector<double> tints = c.mid(0, m_inputs);
        if (m_function && m_base) {
            if (const auto alternate = m_function->evaluate(tints)) {
                if (const auto color = m_base->colorOf(*alternate))
                    return color;
            }
        }
        // Unread transform: the tint is ink on white paper.
        double ink = 0;
        for (double t : tints)
            ink = std::max(ink, std::clamp(t, 0.0, 1.0));
        return pdfGrayColor(1 - ink);
    }
    case Kind::byCount:
        break;
    }
    return pdfColorByCount(c);
}

std::optional<PdfDeviceColor> PdfColorSpace::initialColor() const
{
    switch (m_kind) {
    case Kind::pattern:
        return std::nullopt;
    case Kind::cmyk:
        return pdfCmykColor(0, 0, 0, 1);
    case Kind::tint:
        return colorOf(QVector<double>(m_inputs, 1.0)).value_or(pdfGrayColor(0));
    case Kind::indexed:
        return colorOf({0}).value_or(pdfGrayColor(0));
    default:
        return pdfGrayColor(0);
    }
}

PdfDeviceColor pdfGrayColor(double v)
{
    return {v, v, v};
}

PdfDeviceColor pdfCmykColor(double c, double m, double y, double k)
{
    return {(1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k)};
}

std::optional<PdfDeviceColor> pdfColorByCount(const QVector<double> &numbers)
{
    switch (numbers.size()) {
    case 1:
        return pdfGrayColor(numbers[0]);
    case 3:
        return PdfDeviceColor{numbers[0], numbers[1], numbers[2]};
    case 4:
        return pdfCmykColor(numbers[0], numbers[1], numbers[2], numbers[3]);
    default:
        return std::nullopt;
    }
}

} // namespace quorvane
