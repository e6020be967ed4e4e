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
    case ColourLayout::Grey8: return cmsSigGrayData;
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
    case ColourLayout::Grey8: return TYPE_GRAY_8;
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
  const Profile srgb(cmsCreate_sRGBProfile());
  if (!srgb) return false;
  cmsHTRANSFORM t = cmsCreateTransform(p, TYPE_RGB_16, srgb.get(), TYPE_RGB_16, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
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
  return std::shared_ptr<const ColourTransform>(new ColourTransform(t, in));
}

ColourTransform::~ColourTransform() { cmsDeleteTransform(transform_); }

void ColourTransform::ConvertRows(const std::uint8_t* in, std::size_t inStride, std::uint8_t* out,
                                  std::size_t outStride, std::uint32_t width, std::uint32_t height) const {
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
