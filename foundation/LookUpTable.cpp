/*
 * Blends two neighbouring table values by a fraction f, with b weighted f and a weighted 1 - f.
 * Numbers are computed in double. Integer points and sizes are scaled separately and their
 * components added with SaturatingSum. Float vectors go component by component through Blend.
 * Colours use their own Scale and Add.
 */
#include "foundation/LookUpTable.h"

#include "foundation/SaturatingMath.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace BaseLib
{

namespace
{

// Truncates toward zero, saturating at the int range; NaN gives 0.
int TruncateToInt(double value)
{
    if (std::isnan(value))
    {
        return 0;
    }
    // Checked in double, so a value outside the int range never reaches the cast, which would be
    // undefined behaviour for it.
    if (value <= std::numeric_limits<int>::min())
    {
        return std::numeric_limits<int>::min();
    }
    if (value >= std::numeric_limits<int>::max())
    {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(value);
}

// (b * f) + (a * (1 - f)) with each product rounded to float, then the sum.
float Blend(float a, float b, float f)
{
    // With f = 0, upper is 0 and lower is a, so the result is exactly a. With f = 1, the result is
    // exactly b.
    const float upper = static_cast<float>(double{b} * f);
    const float lower = static_cast<float>(double{a} * (1.0 - f));
    return static_cast<float>(double{upper} + lower);
}

} // namespace

int LookUpInterpolation<int>::Interpolate(int a, int b, float f)
{
    // Example: a = 10, b = 20, f = 0.25 gives 0.75 * 10 + 0.25 * 20 = 12.5, truncated to 12. -12.5
    // would become -12, since truncation is toward zero.
    return TruncateToInt((1.0 - f) * a + double{f} * b);
}

float LookUpInterpolation<float>::Interpolate(float a, float b, float f)
{
    return static_cast<float>((1.0 - f) * a + double{f} * b);
}

double LookUpInterpolation<double>::Interpolate(double a, double b, float f)
{
    return (1.0 - f) * a + double{f} * b;
}

CPoint LookUpInterpolation<CPoint>::Interpolate(const CPoint& a, const CPoint& b, float f)
{
    const CPoint upper = b.Scale(f);
    const CPoint lower = a.Scale(static_cast<float>(1.0 - f));
    return {SaturatingSum(upper.x, lower.x), SaturatingSum(upper.y, lower.y)};
}

CSize LookUpInterpolation<CSize>::Interpolate(const CSize& a, const CSize& b, float f)
{
    const CSize upper = b.Scale(f);
    const CSize lower = a.Scale(static_cast<float>(1.0 - f));
    return {SaturatingSum(upper.cx, lower.cx), SaturatingSum(upper.cy, lower.cy)};
}

CVector2 LookUpInterpolation<CVector2>::Interpolate(const CVector2& a, const CVector2& b, float f)
{
    return {Blend(a.x, b.x, f), Blend(a.y, b.y, f)};
}

CVector3 LookUpInterpolation<CVector3>::Interpolate(const CVector3& a, const CVector3& b, float f)
{
    return {Blend(a.x, b.x, f), Blend(a.y, b.y, f), Blend(a.z, b.z, f)};
}

CVector4 LookUpInterpolation<CVector4>::Interpolate(const CVector4& a, const CVector4& b, float f)
{
    return {Blend(a.x, b.x, f), Blend(a.y, b.y, f), Blend(a.z, b.z, f), Blend(a.w, b.w, f)};
}

CColor LookUpInterpolation<CColor>::Interpolate(const CColor& a, const CColor& b, float f)
{
    // Uses the same weighting as the other types, but both the scaling and the addition are done
    // by the colour type's own methods.
    return b.Scale(f).Add(a.Scale(static_cast<float>(1.0 - f)));
}

} // namespace BaseLib
