/*
 * Converts one vertex element between its packed bytes and a four-float vector. ReadElement
 * unpacks by declaration type and fills components the format lacks with 0 for y and z and 1 for
 * w. WriteElement packs the other way: it clamps each component to the format's range and rounds
 * with lrint, so ties go to even in the default rounding mode. All multi-byte access goes through
 * memcpy, so element data need not be aligned. A type neither switch knows reads as a default
 * Vector4 and writes nothing.
 */
#include "platform/gfxkit/mesh/ElementValues.h"

#include "platform/gfx/VertexDeclaration.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Platform::GfxKit
{

using namespace Gfx;

namespace
{

// Reads the index-th T counted from data, in host byte order.
template <typename T> T Load(const std::uint8_t* data, int index)
{
    T value;
    std::memcpy(&value, data + index * sizeof(T), sizeof(T));
    return value;
}

template <typename T> void Store(std::uint8_t* data, int index, T value)
{
    std::memcpy(data + index * sizeof(T), &value, sizeof(T));
}

// Decodes an IEEE half. For example 0x3C00 has exponent 15 and mantissa 0, so the normal branch
// gives 1024 * 2^(15-25) = 1.0.
float HalfToFloat(std::uint16_t half)
{
    const int sign = half >> 15;
    const int exponent = (half >> 10) & 0x1F;
    const int mantissa = half & 0x3FF;
    float value;
    if (exponent == 0)
    {
        // A zero exponent is a subnormal or zero: mantissa * 2^-24, so mantissa 1 is the smallest
        // half, 2^-24.
        value = std::ldexp(static_cast<float>(mantissa), -24);
    }
    else if (exponent == 31)
    {
        value = mantissa == 0 ? INFINITY : NAN;
    }
    else
    {
        value = std::ldexp(static_cast<float>(mantissa + 1024), exponent - 25);
    }
    return sign ? -value : value;
}

// Encodes an IEEE half. The float's sign bit 31 is moved to bit 15, so -0.0 keeps its sign.
std::uint16_t FloatToHalf(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const std::uint16_t sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000);
    const float magnitude = std::fabs(value);
    if (std::isnan(value))
    {
        return static_cast<std::uint16_t>(sign | 0x7E00);
    }
    // 65504 is the largest finite half, and 65520 lies halfway to the next step, so anything from
    // there up rounds to infinity.
    if (magnitude >= 65520.0f)
    {
        return static_cast<std::uint16_t>(sign | 0x7C00);
    }
    // Below the smallest normal (2^-14) the value is stored as a subnormal count of 2^-24 steps. A
    // result that rounds up to 1024 is bit pattern 0x400, which is exactly the smallest normal, so
    // no special case is needed.
    if (magnitude < std::ldexp(1.0f, -14))
    {
        return static_cast<std::uint16_t>(
            sign | static_cast<std::uint16_t>(std::lrint(magnitude * std::ldexp(1.0f, 24))));
    }
    int exponent;
    const float fraction =
        std::frexp(magnitude, &exponent); // magnitude = fraction * 2^exponent, 0.5 <= fraction < 1
    // frexp gives fraction in [0.5, 1), so fraction * 2 - 1 is the part after the leading 1. For
    // example 1.5 gives fraction 0.75 and exponent 1, which yields mantissa 512 and biased
    // exponent 15, so the result is 0x3E00.
    long mantissa = std::lrint((fraction * 2.0f - 1.0f) * 1024.0f);
    int biased = exponent - 1 + 15;
    // Rounding can reach 1024, as for a value just under 2.0. The carry then moves into the
    // exponent and the mantissa becomes zero.
    if (mantissa == 1024)
    {
        mantissa = 0;
        ++biased;
    }
    return static_cast<std::uint16_t>(sign | (biased << 10) | mantissa);
}

// NaN maps to 0, so lrint and the integer casts never see it.
float Clamp(float value, float low, float high)
{
    return std::isnan(value) ? 0.0f : std::clamp(value, low, high);
}

// Reads the low 10 bits as two's complement: 0x3FF gives -1 and 512 gives -512.
int Signed10(std::uint32_t bits)
{
    const int value = static_cast<int>(bits & 0x3FF);
    return value >= 512 ? value - 1024 : value;
}

} // namespace

Vector4 ReadElement(std::uint8_t type, const std::uint8_t* data)
{
    switch (type)
    {
    case DeclType::Float1:
        return {Load<float>(data, 0), 0, 0, 1};
    case DeclType::Float2:
        return {Load<float>(data, 0), Load<float>(data, 1), 0, 1};
    case DeclType::Float3:
        return {Load<float>(data, 0), Load<float>(data, 1), Load<float>(data, 2), 1};
    case DeclType::Float4:
        return {Load<float>(data, 0), Load<float>(data, 1), Load<float>(data, 2), Load<float>(data, 3)};
    // Color is stored as B, G, R, A bytes, so x comes from byte 2.
    case DeclType::Color:
        return {data[2] / 255.0f, data[1] / 255.0f, data[0] / 255.0f, data[3] / 255.0f};
    case DeclType::UByte4:
        return {float(data[0]), float(data[1]), float(data[2]), float(data[3])};
    case DeclType::UByte4N:
        return {data[0] / 255.0f, data[1] / 255.0f, data[2] / 255.0f, data[3] / 255.0f};
    case DeclType::Short2:
        return {float(Load<std::int16_t>(data, 0)), float(Load<std::int16_t>(data, 1)), 0, 1};
    case DeclType::Short4:
        return {float(Load<std::int16_t>(data, 0)), float(Load<std::int16_t>(data, 1)),
                float(Load<std::int16_t>(data, 2)), float(Load<std::int16_t>(data, 3))};
    case DeclType::Short2N:
        // Dividing by 32767 maps 32767 to 1.0 and -32768 to about -1.00003.
        return {Load<std::int16_t>(data, 0) / 32767.0f, Load<std::int16_t>(data, 1) / 32767.0f, 0, 1};
    case DeclType::Short4N:
        return {Load<std::int16_t>(data, 0) / 32767.0f, Load<std::int16_t>(data, 1) / 32767.0f,
                Load<std::int16_t>(data, 2) / 32767.0f, Load<std::int16_t>(data, 3) / 32767.0f};
    case DeclType::UShort2N:
        return {Load<std::uint16_t>(data, 0) / 65535.0f, Load<std::uint16_t>(data, 1) / 65535.0f, 0, 1};
    case DeclType::UShort4N:
        return {Load<std::uint16_t>(data, 0) / 65535.0f, Load<std::uint16_t>(data, 1) / 65535.0f,
                Load<std::uint16_t>(data, 2) / 65535.0f, Load<std::uint16_t>(data, 3) / 65535.0f};
    case DeclType::UDec3: {
        const auto bits = Load<std::uint32_t>(data, 0);
        return {float(bits & 0x3FF), float((bits >> 10) & 0x3FF), float((bits >> 20) & 0x3FF), 1};
    }
    case DeclType::Dec3N: {
        const auto bits = Load<std::uint32_t>(data, 0);
        // Each 10-bit field is signed and divided by 511. The top two bits of the word are not
        // read.
        return {Signed10(bits) / 511.0f, Signed10(bits >> 10) / 511.0f, Signed10(bits >> 20) / 511.0f, 1};
    }
    case DeclType::Float16x2:
        return {HalfToFloat(Load<std::uint16_t>(data, 0)), HalfToFloat(Load<std::uint16_t>(data, 1)), 0, 1};
    case DeclType::Float16x4:
        return {HalfToFloat(Load<std::uint16_t>(data, 0)), HalfToFloat(Load<std::uint16_t>(data, 1)),
                HalfToFloat(Load<std::uint16_t>(data, 2)), HalfToFloat(Load<std::uint16_t>(data, 3))};
    default:
        return {};
    }
}

// data must have room for the type's whole element. Components beyond the format's count are
// dropped, for example w for three-component formats.
void WriteElement(std::uint8_t type, const Vector4& value, std::uint8_t* data)
{
    const float v[4] = {value.x, value.y, value.z, value.w};
    // Clamps to [0, 1] before scaling: 0.5 * 255 = 127.5, which lrint rounds to the even 128.
    const auto byte = [](float x, float scale) {
        return static_cast<std::uint8_t>(std::lrint(Clamp(x, 0.0f, 1.0f) * scale));
    };
    // Clamps after scaling so the cast to int16 cannot wrap: 40000 stays 32767.
    const auto signedShort = [](float x, float scale) {
        return static_cast<std::int16_t>(std::lrint(Clamp(x * scale, -32768.0f, 32767.0f)));
    };
    switch (type)
    {
    case DeclType::Float1:
    case DeclType::Float2:
    case DeclType::Float3:
    case DeclType::Float4:
        // Copies ElementSize(type) bytes from the front of v, that is, its leading components.
        std::memcpy(data, v, ElementSize(type));
        break;
    case DeclType::Color:
        // Swaps x and z into B, G, R, A order, matching ReadElement.
        data[0] = byte(v[2], 255);
        data[1] = byte(v[1], 255);
        data[2] = byte(v[0], 255);
        data[3] = byte(v[3], 255);
        break;
    case DeclType::UByte4:
        for (int i = 0; i < 4; ++i)
        {
            data[i] = static_cast<std::uint8_t>(std::lrint(Clamp(v[i], 0.0f, 255.0f)));
        }
        break;
    case DeclType::UByte4N:
        for (int i = 0; i < 4; ++i)
        {
            data[i] = byte(v[i], 255);
        }
        break;
    case DeclType::Short2:
    case DeclType::Short4:
        for (int i = 0; i < (type == DeclType::Short2 ? 2 : 4); ++i)
        {
            Store(data, i, signedShort(v[i], 1.0f));
        }
        break;
    case DeclType::Short2N:
    case DeclType::Short4N:
        for (int i = 0; i < (type == DeclType::Short2N ? 2 : 4); ++i)
        {
            // Clamping to [-1, 1] first means -1 writes -32767, never -32768.
            Store(data, i, signedShort(Clamp(v[i], -1.0f, 1.0f), 32767.0f));
        }
        break;
    case DeclType::UShort2N:
    case DeclType::UShort4N:
        for (int i = 0; i < (type == DeclType::UShort2N ? 2 : 4); ++i)
        {
            Store(data, i, static_cast<std::uint16_t>(std::lrint(Clamp(v[i], 0.0f, 1.0f) * 65535.0f)));
        }
        break;
    case DeclType::UDec3:
    case DeclType::Dec3N: {
        std::uint32_t bits = 0;
        for (int i = 0; i < 3; ++i)
        {
            // UDec3 keeps raw values in 0..1023, while Dec3N scales [-1, 1] to ±511. A negative
            // field is masked to its 10-bit two's complement, so -1 becomes 0x3FF, and the top two
            // bits of the word stay zero.
            const long field = type == DeclType::UDec3 ? std::lrint(Clamp(v[i], 0.0f, 1023.0f))
                                                       : std::lrint(Clamp(v[i], -1.0f, 1.0f) * 511.0f);
            bits |= (static_cast<std::uint32_t>(field) & 0x3FF) << (10 * i);
        }
        Store(data, 0, bits);
        break;
    }
    case DeclType::Float16x2:
    case DeclType::Float16x4:
        for (int i = 0; i < (type == DeclType::Float16x2 ? 2 : 4); ++i)
        {
            Store(data, i, FloatToHalf(v[i]));
        }
        break;
    default:
        break;
    }
}

} // namespace Platform::GfxKit
