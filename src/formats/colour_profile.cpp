#include "formats/colour_profile.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace formats {

namespace {

// Bigger than any profile a camera or a display writes; lcms2 takes the
// size as 32 bits.
constexpr std::size_t kMaxProfileBytes = std::size_t{64} << 20;
// Below this many pixels a thread costs more than it saves.
constexpr std::uint64_t kPixelsPerThread = std::uint64_t{1} << 18;
constexpr unsigned kMaxThreads = 8;

// lcms2 reports what it refuses through a handler; a refused profile is
// an ordinary event here, answered by showing the numbers as they are.
void Quiet(cmsContext, cmsUInt32Number, const char*) {}

void InstallQuietHandler() {
  static const bool installed = [] {
    cmsSetLogErrorHandler(&Quiet);
    return true;
  }();
  (void)installed;
}

struct ProfileCloser {
  void operator()(void* p) const { cmsCloseProfile(p); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

// A profile whose header claims more bytes than there are was cut short,
// whatever lcms2 would make of the rest; fewer is padding after it.
Profile Open(ByteView bytes) {
  if (!bytes.data || bytes.size < 132 || bytes.size > kMaxProfileBytes) return nullptr;
  const std::uint32_t claimed = OrderedView{bytes, true}.U32(0);
  if (claimed < 132 || claimed > bytes.size) return nullptr;
  return Profile(cmsOpenProfileFromMem(bytes.data, claimed));
}

cmsColorSpaceSignature SpaceOf(ColourLayout in) {
  switch (in) {
    case ColourLayout::Grey8:
    case ColourLayout::GreyBgra32: return cmsSigGrayData;
    case ColourLayout::Cmyk32:
    case ColourLayout::InvertedCmyk32: return cmsSigCmykData;
    case ColourLayout::Bgr24:
    case ColourLayout::Bgra32: break;
  }
  return cmsSigRgbData;
}

cmsUInt32Number InputType(ColourLayout in) {
  switch (in) {
    case ColourLayout::Bgr24: return TYPE_BGR_8;
    case ColourLayout::Bgra32: return TYPE_BGRA_8;
    case ColourLayout::Grey8:
    case ColourLayout::GreyBgra32: return TYPE_GRAY_8;
    case ColourLayout::Cmyk32: return TYPE_CMYK_8;
    case ColourLayout::InvertedCmyk32: return TYPE_CMYK_8_REV;
  }
  return TYPE_BGR_8;
}

// A profile that stands for the colours of pixels: not a device link, an
// abstract or a named-colour profile, whatever its colour space says.
bool DescribesPixels(cmsHPROFILE p) {
  const cmsProfileClassSignature c = cmsGetDeviceClass(p);
  return c == cmsSigInputClass || c == cmsSigDisplayClass || c == cmsSigOutputClass || c == cmsSigColorSpaceClass;
}

bool Usable(cmsHPROFILE p, cmsColorSpaceSignature space, cmsUInt32Number direction) {
  return p && cmsGetColorSpace(p) == space && DescribesPixels(p) &&
         cmsIsIntentSupported(p, INTENT_PERCEPTUAL, direction);
}

// sRGB's colours, judged by sending a grid of them through the profile
// into lcms2's own sRGB at 16 bits: every one must come back within
// one 8-bit step.
bool GivesSrgb(cmsHPROFILE p) {
  if (!p || cmsGetColorSpace(p) != cmsSigRgbData || !DescribesPixels(p)) return false;
  // Colorants far from sRGB's say no at once, without the grid.
  if (cmsIsMatrixShaper(p)) {
    const auto* red = static_cast<const cmsCIEXYZ*>(cmsReadTag(p, cmsSigRedColorantTag));
    if (!red || std::fabs(red->X - 0.4361) > 0.01 || std::fabs(red->Y - 0.2225) > 0.01) return false;
  }
  const Profile srgb(cmsCreate_sRGBProfile());
  if (!srgb) return false;
  // Unoptimised: lcms2 would otherwise build a table for the few colours asked.
  cmsHTRANSFORM t = cmsCreateTransform(p, TYPE_RGB_16, srgb.get(), TYPE_RGB_16, INTENT_PERCEPTUAL,
                                       cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
  if (!t) return false;
  constexpr int kSteps = 18;  // 0, 15, ..., 255 on each axis
  std::vector<cmsUInt16Number> in, out(kSteps * kSteps * kSteps * 3);
  in.reserve(out.size());
  for (int r = 0; r < kSteps; ++r)
    for (int g = 0; g < kSteps; ++g)
      for (int b = 0; b < kSteps; ++b)
        for (int v : {r, g, b}) in.push_back(static_cast<cmsUInt16Number>(v * 15 * 257));
  cmsDoTransform(t, in.data(), out.data(), kSteps * kSteps * kSteps);
  cmsDeleteTransform(t);
  for (std::size_t i = 0; i < in.size(); ++i)
    if (std::abs(int{in[i]} - int{out[i]}) >= 257) return false;
  return true;
}

}  // namespace

struct ColourTransform::MatrixShaper {
  // Light in fixed point, 1.0 as kOne; the output tables step by kStep of it.
  static constexpr int kShift = 16;
  static constexpr std::int64_t kOne = std::int64_t{1} << kShift;
  static constexpr int kStepShift = 2;
  static constexpr int kOutSteps = static_cast<int>(kOne >> kStepShift);
  std::int32_t in[3][256];  // each channel's sample to its linear light
  std::int64_t matrix[9];   // source light to destination light, rows, 1.0 as kOne
  std::uint8_t out[3][kOutSteps + 1];  // destination light, in steps, to its sample

  // From the profiles' colorants (adapted to D50, as ICC stores them) and
  // curves; nullptr when either is no matrix-shaper or the matrix is singular.
  static std::unique_ptr<const MatrixShaper> Of(cmsHPROFILE from, cmsHPROFILE to) {
    if (!IsPlainMatrixShaper(from) || !IsPlainMatrixShaper(to)) return nullptr;
    Matrix source, target, inverse;
    if (!Colorants(from, source) || !Colorants(to, target) || !Invert(target, inverse)) return nullptr;
    auto m = std::make_unique<MatrixShaper>();
    const cmsTagSignature curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    for (int c = 0; c < 3; ++c) {
      const auto* forward = static_cast<const cmsToneCurve*>(cmsReadTag(from, curves[c]));
      const auto* backward = static_cast<const cmsToneCurve*>(cmsReadTag(to, curves[c]));
      if (!forward || !backward) return nullptr;
      cmsToneCurve* reverse = cmsReverseToneCurve(backward);
      if (!reverse) return nullptr;
      for (int v = 0; v < 256; ++v) {
        const float light = std::clamp(cmsEvalToneCurveFloat(forward, static_cast<float>(v / 255.0)), 0.0f, 1.0f);
        m->in[c][v] = static_cast<std::int32_t>(std::lround(static_cast<double>(light) * kOne));
      }
      for (int i = 0; i <= kOutSteps; ++i) {
        const float s = cmsEvalToneCurveFloat(reverse, static_cast<float>(i) / kOutSteps);
        m->out[c][i] = static_cast<std::uint8_t>(std::lround(std::clamp(s, 0.0f, 1.0f) * 255.0f));
      }
      cmsFreeToneCurve(reverse);
      for (int k = 0; k < 3; ++k) {
        double sum = 0;
        for (int j = 0; j < 3; ++j) sum += inverse[c][j] * source[j][k];
        // Beyond any real pair of displays' and cameras' spaces: lcms2 takes those.
        if (!std::isfinite(sum) || std::fabs(sum) > 64) return nullptr;
        m->matrix[3 * c + k] = std::llround(sum * static_cast<double>(kOne));
      }
    }
    return m;
  }

  template <unsigned kBytes>
  void Convert(const std::uint8_t* in8, std::uint8_t* out8, std::uint32_t width) const {
    const std::int64_t* k = matrix;
    for (std::uint32_t x = 0; x < width; ++x, in8 += kBytes, out8 += kBytes) {
      const std::int64_t r = in[0][in8[2]], g = in[1][in8[1]], b = in[2][in8[0]];
      const std::uint8_t alpha = in8[kBytes - 1];
      const std::uint8_t red = Out(0, k[0] * r + k[1] * g + k[2] * b);
      const std::uint8_t green = Out(1, k[3] * r + k[4] * g + k[5] * b);
      const std::uint8_t blue = Out(2, k[6] * r + k[7] * g + k[8] * b);
      out8[0] = blue, out8[1] = green, out8[2] = red;
      if (kBytes == 4) out8[3] = alpha;
    }
  }

  void Convert(const std::uint8_t* in8, std::uint8_t* out8, std::uint32_t width, unsigned bytes) const {
    if (bytes == 4) Convert<4>(in8, out8, width);
    else Convert<3>(in8, out8, width);
  }

 private:
  // Light times kOne, rounded to its step of the table.
  std::uint8_t Out(int c, std::int64_t scaled) const {
    const std::int64_t light = std::clamp<std::int64_t>(scaled >> kShift, 0, kOne);
    return out[c][(light + (1 << (kStepShift - 1))) >> kStepShift];
  }

  // RGB curves and colorants and nothing else lcms2 would prefer to them.
  static bool IsPlainMatrixShaper(cmsHPROFILE p) {
    return cmsGetColorSpace(p) == cmsSigRgbData && cmsGetPCS(p) == cmsSigXYZData && cmsIsMatrixShaper(p) &&
           !cmsIsTag(p, cmsSigAToB0Tag) && !cmsIsTag(p, cmsSigBToA0Tag) && !cmsIsTag(p, cmsSigDToB0Tag) &&
           !cmsIsTag(p, cmsSigBToD0Tag);
  }

  using Matrix = double[3][3];

  // The colorants as columns: light to XYZ.
  static bool Colorants(cmsHPROFILE p, Matrix& m) {
    const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    for (int c = 0; c < 3; ++c) {
      const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(p, tags[c]));
      if (!xyz) return false;
      m[0][c] = xyz->X;
      m[1][c] = xyz->Y;
      m[2][c] = xyz->Z;
    }
    return true;
  }

  static bool Invert(const Matrix& a, Matrix& out) {
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    if (!std::isfinite(det) || std::fabs(det) < 1e-9) return false;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        // The cofactor of (c, r), over the determinant.
        const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
        out[r][c] = (a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1]) / det;
      }
    return true;
  }
};

struct ColourTransform::GreyTable {
  std::uint8_t bgr[256][3];
};

ColourTransform::ColourTransform(void* transform, ColourLayout in, std::unique_ptr<const MatrixShaper> fast,
                                 std::unique_ptr<const GreyTable> grey)
    : transform_(transform), in_(in), fast_(std::move(fast)), grey_(std::move(grey)) {}

std::shared_ptr<const ColourTransform> ColourTransform::Make(ByteView source, ByteView destination,
                                                             ColourLayout in) {
  InstallQuietHandler();
  const bool rgb = SpaceOf(in) == cmsSigRgbData;
  // Without a profile, grey and inks stay as they are decoded today.
  if (!source.data || source.size == 0) {
    if (!rgb) return nullptr;
  }
  Profile from = source.size ? Open(source) : Profile(cmsCreate_sRGBProfile());
  if (!Usable(from.get(), SpaceOf(in), LCMS_USED_AS_INPUT)) return nullptr;

  Profile to = destination.size ? Open(destination) : nullptr;
  if (!Usable(to.get(), cmsSigRgbData, LCMS_USED_AS_OUTPUT)) to.reset();
  const bool toSrgb = !to || GivesSrgb(to.get());
  if (toSrgb && rgb && (source.size == 0 || GivesSrgb(from.get()))) return nullptr;
  if (!to) to.reset(cmsCreate_sRGBProfile());
  if (!to) return nullptr;

  const bool alpha = in == ColourLayout::Bgra32;
  cmsUInt32Number flags = cmsFLAGS_NOCACHE;  // one transform, many threads
  if (alpha) flags |= cmsFLAGS_COPY_ALPHA;
  cmsHTRANSFORM t = cmsCreateTransform(from.get(), InputType(in), to.get(), alpha ? TYPE_BGRA_8 : TYPE_BGR_8,
                                       INTENT_PERCEPTUAL, flags);
  if (!t) return nullptr;
  std::unique_ptr<const MatrixShaper> fast = rgb ? MatrixShaper::Of(from.get(), to.get()) : nullptr;
  std::unique_ptr<GreyTable> grey;
  if (SpaceOf(in) == cmsSigGrayData) {
    grey = std::make_unique<GreyTable>();
    std::uint8_t samples[256];
    for (int v = 0; v < 256; ++v) samples[v] = static_cast<std::uint8_t>(v);
    cmsDoTransform(t, samples, grey->bgr, 256);
  }
  return std::shared_ptr<const ColourTransform>(new ColourTransform(t, in, std::move(fast), std::move(grey)));
}

ColourTransform::~ColourTransform() { cmsDeleteTransform(transform_); }

void ColourTransform::ConvertRows(const std::uint8_t* in, std::size_t inStride, std::uint8_t* out,
                                  std::size_t outStride, std::uint32_t width, std::uint32_t height) const {
  if (fast_) {
    for (std::uint32_t y = 0; y < height; ++y) fast_->Convert(in + inStride * y, out + outStride * y, width, OutputBytes());
    return;
  }
  if (grey_) {
    const unsigned inBytes = in_ == ColourLayout::GreyBgra32 ? 4u : 1u, outBytes = OutputBytes();
    for (std::uint32_t y = 0; y < height; ++y) {
      const std::uint8_t* from = in + inStride * y;
      std::uint8_t* to = out + outStride * y;
      for (std::uint32_t x = 0; x < width; ++x, from += inBytes, to += outBytes) {
        const std::uint8_t* bgr = grey_->bgr[from[0]];
        const std::uint8_t alpha = from[inBytes - 1];
        to[0] = bgr[0], to[1] = bgr[1], to[2] = bgr[2];
        if (outBytes == 4) to[3] = alpha;
      }
    }
    return;
  }
  cmsDoTransformLineStride(transform_, in, out, width, height, static_cast<cmsUInt32Number>(inStride),
                           static_cast<cmsUInt32Number>(outStride), 0, 0);
}

void ColourTransform::Convert(const std::uint8_t* in, std::size_t inStride, std::uint8_t* out,
                              std::size_t outStride, std::uint32_t width, std::uint32_t height) const {
  if (width == 0 || height == 0) return;
  const std::uint64_t pixels = std::uint64_t{width} * height;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const auto wanted = static_cast<unsigned>(std::min<std::uint64_t>(pixels / kPixelsPerThread, height));
  const unsigned strips = std::max(1u, std::min({cores, kMaxThreads, wanted}));
  const std::uint32_t per = (height + strips - 1) / strips;
  std::vector<std::thread> threads;
  std::uint32_t first = 0;
  // This thread takes the last strip, and any strip no thread could be had for.
  for (; strips > 1 && first + per < height; first += per) {
    const std::uint8_t* from = in + inStride * first;
    std::uint8_t* to = out + outStride * first;
    try {
      threads.emplace_back([=] { ConvertRows(from, inStride, to, outStride, width, per); });
    } catch (const std::system_error&) {
      ConvertRows(from, inStride, to, outStride, width, per);
    }
  }
  ConvertRows(in + inStride * first, inStride, out + outStride * first, outStride, width, height - first);
  for (std::thread& t : threads) t.join();
}

bool IsSrgbProfile(ByteView profile) {
  InstallQuietHandler();
  const Profile p = Open(profile);
  return GivesSrgb(p.get());
}

std::vector<std::uint8_t> ProfileFromChromaticities(const Chromaticities& c, double gamma) {
  InstallQuietHandler();
  const auto inside = [](double v) { return std::isfinite(v) && v > 0.0 && v < 1.0; };
  for (double v : {c.whiteX, c.whiteY, c.redX, c.redY, c.greenX, c.greenY, c.blueX, c.blueY})
    if (!inside(v)) return {};
  if (!std::isfinite(gamma) || gamma < 0.01 || gamma > 10.0) return {};
  const cmsCIExyY white{c.whiteX, c.whiteY, 1.0};
  const cmsCIExyYTRIPLE primaries{{c.redX, c.redY, 1.0}, {c.greenX, c.greenY, 1.0}, {c.blueX, c.blueY, 1.0}};
  cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.0 / gamma);
  if (!curve) return {};
  cmsToneCurve* curves[3] = {curve, curve, curve};
  const Profile p(cmsCreateRGBProfile(&white, &primaries, curves));
  cmsFreeToneCurve(curve);
  std::vector<std::uint8_t> bytes;
  cmsUInt32Number size = 0;
  if (!p || !cmsSaveProfileToMem(p.get(), nullptr, &size) || size == 0) return {};
  bytes.resize(size);
  if (!cmsSaveProfileToMem(p.get(), bytes.data(), &size)) return {};
  bytes.resize(size);
  return bytes;
}

}  // namespace formats
