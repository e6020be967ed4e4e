#include "formats/jpeg_decoder.h"

#include "formats/colour_profile.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

// No windows.h in this file: jconfig.h then gives "boolean" the type that
// libjpeg itself was built with, here and in every other file that reads
// jpeglib.h (rpcndr.h, when windows.h comes first, gives the same one).
#include <jerror.h>
#include <jpeglib.h>

#ifdef _WIN32
// libjpeg.a was built with Windows' boolean. A file that saw another would
// hand libjpeg structs of another layout (which jpeg_create_decompress
// would refuse as a wrong struct size).
static_assert(sizeof(boolean) == sizeof(unsigned char), "libjpeg's boolean on Windows is unsigned char");
#endif

namespace formats {

namespace {

const JOCTET EndOfImage[2] = {0xFF, JPEG_EOI};
// Room for libjpeg's small pools on top of its whole-image buffers.
constexpr std::uint64_t SmallPoolRoom = std::uint64_t{64} << 20;

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

struct SourceManager {
  jpeg_source_mgr pub;
  const std::uint8_t* data;
  std::size_t size;
  std::size_t position;
};

struct Monitor {
  jpeg_progress_mgr pub;
  JpegProgress sink;
  JpegProgressState state;
};

// ---- error manager: errors leave by longjmp, everything else is dropped

void ErrorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }
void EmitMessage(j_common_ptr, int) {}
void OutputMessage(j_common_ptr) {}
void FormatNoMessage(j_common_ptr, char* buffer) { buffer[0] = '\0'; }
void ResetErrorMgr(j_common_ptr cinfo) {
  cinfo->err->num_warnings = 0;
  cinfo->err->msg_code = 0;
}

// ---- source manager: the memory in one piece, without a copy. libjpeg's
// fast Huffman path needs a few kilobytes ahead in the buffer; small blocks
// would keep it on the slow one most of the time. Not libjpeg's own
// jpeg_mem_src: its size is an unsigned long, 32 bits on Windows.

void InitSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
  const std::size_t count = src->size - src->position;
  if (count == 0) {
    if (src->position == 0) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    // A file cut short: end it here and let libjpeg fill in the rest.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->pub.next_input_byte = EndOfImage;
    src->pub.bytes_in_buffer = sizeof EndOfImage;
    return TRUE;
  }
  src->pub.next_input_byte = src->data + src->position;
  src->pub.bytes_in_buffer = count;
  src->position += count;
  return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  while (count > static_cast<long>(src->bytes_in_buffer)) {
    count -= static_cast<long>(src->bytes_in_buffer);
    FillInputBuffer(cinfo);
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= static_cast<std::size_t>(count);
}

void TermSource(j_decompress_ptr) {}

// ---- colour conversion of four-component rows

// Ink to light. Files with an Adobe marker store their inks inverted, as
// Adobe's programs write them.
inline void CmykPixelToRgb(const JSAMPLE* cmyk, bool inverted, unsigned rgb[3]) {
  const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
  for (int i = 0; i < 3; ++i) {
    const unsigned ink = inverted ? cmyk[i] : 255u - cmyk[i];
    rgb[i] = (ink * k + 127) / 255;
  }
}

void CmykToBgr(const JSAMPLE* cmyk, std::uint8_t* bgr, JDIMENSION width, bool inverted) {
  for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    unsigned rgb[3];
    CmykPixelToRgb(cmyk, inverted, rgb);
    for (int i = 0; i < 3; ++i) bgr[2 - i] = static_cast<std::uint8_t>(rgb[i]);
  }
}

// The grey index of a light: libjpeg's weights for grey from RGB, then
// the nearest of the evenly spaced greys.
inline std::uint8_t GreyIndex(const unsigned rgb[3]) {
  const unsigned luma = (19595u * rgb[0] + 38470u * rgb[1] + 7471u * rgb[2] + 32768u) >> 16;
  return static_cast<std::uint8_t>((luma * (kJpegPaletteColours - 1) + 127) / 255);
}

void CmykToGrey(const JSAMPLE* cmyk, std::uint8_t* grey, JDIMENSION width, bool inverted) {
  for (JDIMENSION x = 0; x < width; ++x, cmyk += 4) {
    unsigned rgb[3];
    CmykPixelToRgb(cmyk, inverted, rgb);
    grey[x] = GreyIndex(rgb);
  }
}

void BgrToGrey(const std::uint8_t* bgr, std::uint8_t* grey, JDIMENSION width) {
  for (JDIMENSION x = 0; x < width; ++x, bgr += 3) {
    const unsigned rgb[3] = {bgr[2], bgr[1], bgr[0]};
    grey[x] = GreyIndex(rgb);
  }
}

// libjpeg's whole-image buffers for this decode, as its controllers ask
// for them: the coefficients of a file of several scans, and the picture
// that a two-pass quantiser reads twice.
std::uint64_t WholeImageBytes(j_decompress_ptr c, bool multiScan) {
  std::uint64_t bytes = 0;
  if (multiScan) {
    for (int i = 0; i < c->num_components; ++i) {
      const jpeg_component_info& comp = c->comp_info[i];
      // libjpeg has checked the factors (1 to 4) by now.
      const auto h = static_cast<std::uint64_t>(comp.h_samp_factor), v = static_cast<std::uint64_t>(comp.v_samp_factor);
      const std::uint64_t across = (comp.width_in_blocks + h - 1) / h;
      const std::uint64_t down = (comp.height_in_blocks + v - 1) / v;
      bytes += across * h * down * v * sizeof(JBLOCK);
    }
  }
  if (c->quantize_colors && c->two_pass_quantize && c->out_color_components == 3)
    bytes += std::uint64_t{c->output_width} * 3 * (std::uint64_t{c->output_height} + DCTSIZE * 2);
  return bytes;
}

}  // namespace

// ---- progress

bool NextProgressReport(JpegProgressState& m, unsigned long now, const JpegProgressSample& s,
                        JpegProgressReport& out) {
  if (now - m.lastTime < 500) return false;
  const unsigned long previous = m.lastTime;
  m.lastTime = now;
  if (previous == 0) return false;

  JpegRect r{0, static_cast<long>(m.lastRow), static_cast<long>(s.outputWidth), static_cast<long>(s.outputScanline)};
  if (r.bottom < r.top) r.bottom = static_cast<long>(s.outputHeight);  // a new pass has begun
  const double done = s.completedPasses + static_cast<double>(s.passCounter) / static_cast<double>(s.passLimit);
  const int percent = static_cast<int>(100.0 * done / s.totalPasses);
  if (percent == m.lastPercent) return false;

  m.lastPercent = percent;
  m.lastRow = s.outputScanline;
  out = {static_cast<std::uint8_t>(percent), r.bottom - r.top >= 4, r};
  return true;
}

// ---- the decoder

struct JpegDecoder::State {
  using Step = void (*)(j_decompress_ptr cinfo, void* arg);

  jpeg_decompress_struct cinfo{};
  ErrorManager err{};
  SourceManager src{};
  Monitor monitor{};
  JpegRaiser raise = nullptr;
  JpegLimits limits;
  JpegPlan plan;
  bool inverted = false;
  bool alive = false;
  std::shared_ptr<const ColourTransform> inks;
  // Set by the progress monitor when its receiver raised.
  std::exception_ptr pending;

  // Runs one step of libjpeg behind the error boundary.
  void Run(Step step, void* arg = nullptr) {
    const int code = Guarded(*this, step, arg);
    if (code >= 0) Fail(code);
  }

  // Shuts libjpeg down, then leaves with the receiver's exception or the
  // message code.
  [[noreturn]] void Fail(int code) {
    Destroy();
    if (pending) std::rethrow_exception(std::exchange(pending, nullptr));
    raise(code);
    std::abort();  // a raiser that returns is a fault of the owner
  }

  void Destroy() noexcept {
    if (!alive) return;
    alive = false;
    jpeg_destroy_decompress(&cinfo);
  }

  // Nothing with a destructor lives between the setjmp and the longjmp.
  static int Guarded(State& self, Step step, void* arg) noexcept {
    if (setjmp(self.err.jump)) return self.err.pub.msg_code;
    step(&self.cinfo, arg);
    return -1;
  }
};

namespace {

// Hands an accepted report on; false when the receiver raised, whose
// exception then waits in the state. Nothing of C++ stays alive on return,
// so the caller may leave libjpeg by the error exit.
bool Deliver(j_decompress_ptr cinfo, Monitor& m) noexcept {
  try {
    const JpegProgressSample sample{m.pub.pass_counter,      m.pub.pass_limit,    m.pub.completed_passes,
                                    m.pub.total_passes,      cinfo->output_width, cinfo->output_scanline,
                                    cinfo->output_height};
    JpegProgressReport report{};
    if (NextProgressReport(m.state, m.sink.clock(), sample, report))
      m.sink.report(m.sink.receiver, report.percent, report.redrawNow, report.r);
    return true;
  } catch (...) {
    static_cast<JpegDecoder::State*>(cinfo->client_data)->pending = std::current_exception();
    return false;
  }
}

void MonitorProgress(j_common_ptr cinfo) {
  auto* m = reinterpret_cast<Monitor*>(cinfo->progress);
  if (!m->sink.report || !m->sink.receiver || !m->sink.clock) return;
  if (!Deliver(reinterpret_cast<j_decompress_ptr>(cinfo), *m)) (*cinfo->err->error_exit)(cinfo);
}

struct ScanlineRequest {
  JSAMPARRAY rows;
  JDIMENSION maxRows;
  JDIMENSION got;
};

JDIMENSION ReadScanlines(JpegDecoder::State& s, JSAMPARRAY rows, JDIMENSION maxRows) {
  ScanlineRequest request{rows, maxRows, 0};
  s.Run(
      [](j_decompress_ptr cinfo, void* arg) {
        auto* req = static_cast<ScanlineRequest*>(arg);
        req->got = jpeg_read_scanlines(cinfo, req->rows, req->maxRows);
      },
      &request);
  return request.got;
}

}  // namespace

JpegDecoder::JpegDecoder(const std::uint8_t* data, std::size_t size, JpegRaiser raise, const JpegLimits& limits,
                         const JpegProgress& progress)
    : s_(std::make_unique<State>()) {
  State& s = *s_;
  s.raise = raise;
  s.limits = limits;
  s.cinfo.err = jpeg_std_error(&s.err.pub);
  s.err.pub.error_exit = ErrorExit;
  s.err.pub.emit_message = EmitMessage;
  s.err.pub.output_message = OutputMessage;
  s.err.pub.format_message = FormatNoMessage;
  s.err.pub.reset_error_mgr = ResetErrorMgr;
  s.cinfo.client_data = &s;
  s.alive = true;  // a failed creation is destroyed like any other failure
  s.Run([](j_decompress_ptr cinfo, void*) { jpeg_create_decompress(cinfo); });
  // The second line behind the plan: whole-image buffers beyond the limit
  // fail inside libjpeg instead of being allocated.
  const std::uint64_t managed = std::min<std::uint64_t>(limits.memoryBytes + SmallPoolRoom, LONG_MAX);
  s.cinfo.mem->max_memory_to_use = static_cast<long>(managed);

  s.src.pub.init_source = InitSource;
  s.src.pub.fill_input_buffer = FillInputBuffer;
  s.src.pub.skip_input_data = SkipInputData;
  s.src.pub.resync_to_restart = jpeg_resync_to_restart;
  s.src.pub.term_source = TermSource;
  s.src.data = data;
  s.src.size = size;
  s.src.position = 0;
  s.cinfo.src = &s.src.pub;

  if (progress.report) {
    s.monitor.pub.progress_monitor = MonitorProgress;
    s.monitor.sink = progress;
    s.cinfo.progress = &s.monitor.pub;
  }
}

JpegDecoder::~JpegDecoder() { s_->Destroy(); }

JpegHeader JpegDecoder::ReadHeader() {
  State& s = *s_;
  struct Facts {
    JpegHeader header;
  } facts;
  s.Run(
      [](j_decompress_ptr c, void* arg) {
        // An embedded profile comes in APP2 chunks, each at most 64 KiB.
        jpeg_save_markers(c, JPEG_APP0 + 2, 0xFFFF);
        jpeg_read_header(c, TRUE);
        JpegHeader& h = static_cast<Facts*>(arg)->header;
        h.width = c->image_width;
        h.height = c->image_height;
        h.components = c->num_components;
        h.greyFile = c->jpeg_color_space == JCS_GRAYSCALE;
        h.multiScan = jpeg_has_multiple_scans(c) != FALSE;
      },
      &facts);
  s.inverted = s.cinfo.saw_Adobe_marker != FALSE;
  return facts.header;
}

std::vector<std::uint8_t> JpegDecoder::IccProfile() const {
  State& s = *s_;
  struct Profile {
    JOCTET* data;
    unsigned int size;
  } profile{nullptr, 0};
  // A broken chain of chunks is only a warning to libjpeg; no profile then.
  const int code = State::Guarded(
      s,
      [](j_decompress_ptr c, void* arg) {
        auto* p = static_cast<Profile*>(arg);
        if (!jpeg_read_icc_profile(c, &p->data, &p->size)) p->size = 0;
      },
      &profile);
  std::vector<std::uint8_t> bytes;
  if (code < 0 && profile.data && profile.size > 0) bytes.assign(profile.data, profile.data + profile.size);
  std::free(profile.data);
  return bytes;
}

bool JpegDecoder::InvertedInks() const { return s_->inverted; }

void JpegDecoder::SetInkTransform(std::shared_ptr<const ColourTransform> transform) { s_->inks = std::move(transform); }

JpegPlan JpegDecoder::Prepare(const JpegParameters& p) {
  State& s = *s_;
  j_decompress_ptr c = &s.cinfo;
  c->scale_num = 1;
  c->scale_denom = 1u << p.scaleShift;
  // The early scans of a progressive file show smoothed, not as blocks.
  c->do_block_smoothing = TRUE;
  // libjpeg has no grey from four components: those come out as inks,
  // which we turn into light and then grey ourselves.
  const bool fourComponent = c->out_color_space == JCS_CMYK;
  if (p.grayscale && !fourComponent) c->out_color_space = JCS_GRAYSCALE;
  if (!fourComponent && (p.eightBit || c->out_color_space == JCS_GRAYSCALE)) {
    c->quantize_colors = TRUE;
    c->desired_number_of_colors = kJpegPaletteColours;
  }
  if (p.bestSpeed) {
    c->dct_method = JDCT_IFAST;
    c->dither_mode = JDITHER_ORDERED;
    c->two_pass_quantize = FALSE;
  } else {
    c->dct_method = JDCT_FLOAT;
    c->dither_mode = JDITHER_FS;
    c->two_pass_quantize = TRUE;
  }
  // 24-bit colour comes out as BGR, the byte order of a DIB row.
  if (!c->quantize_colors && c->out_color_space == JCS_RGB) c->out_color_space = JCS_EXT_BGR;

  s.Run([](j_decompress_ptr cinfo, void*) { jpeg_calc_output_dimensions(cinfo); });
  boolean multiScan = FALSE;
  s.Run([](j_decompress_ptr cinfo, void* out) { *static_cast<boolean*>(out) = jpeg_has_multiple_scans(cinfo); },
        &multiScan);

  JpegPlan plan;
  plan.width = c->output_width;
  plan.height = c->output_height;
  if (c->quantize_colors) {
    plan.output = JpegOutput::Indexed8;
  } else if (c->out_color_space == JCS_EXT_BGR) {
    plan.output = JpegOutput::Bgr24;
  } else if (fourComponent && c->out_color_components == 4) {
    plan.output = p.grayscale ? JpegOutput::CmykGrey8 : JpegOutput::CmykBgr24;
  }
  plan.bitCount = plan.output == JpegOutput::Unsupported ? 0
                  : plan.output == JpegOutput::Bgr24 || plan.output == JpegOutput::CmykBgr24 ? 24
                                                                                             : 8;
  plan.workingBytes = WholeImageBytes(c, multiScan != FALSE);
  const std::uint64_t pixels = std::uint64_t{plan.width} * plan.height;
  plan.fits = pixels > 0 && pixels <= s.limits.maxPixels && plan.workingBytes <= s.limits.memoryBytes;
  s.plan = plan;
  return plan;
}

void JpegDecoder::Start() {
  State& s = *s_;
  s.Run([](j_decompress_ptr cinfo, void*) { jpeg_start_decompress(cinfo); });
  // Two components, or more than four: no bitmap holds them.
  if (s.plan.output == JpegOutput::Unsupported) s.Fail(JERR_CONVERSION_NOTIMPL);
}

std::vector<JpegColour> JpegDecoder::Palette() const {
  const State& s = *s_;
  std::vector<JpegColour> palette;
  if (s.plan.output == JpegOutput::CmykGrey8) {
    for (int i = 0; i < kJpegPaletteColours; ++i) {
      const auto g = static_cast<std::uint8_t>((i * 255 + (kJpegPaletteColours - 1) / 2) / (kJpegPaletteColours - 1));
      palette.push_back({g, g, g});
    }
    return palette;
  }
  const jpeg_decompress_struct& c = s.cinfo;
  if (s.plan.output != JpegOutput::Indexed8 || !c.colormap) return palette;
  const bool grey = c.out_color_components == 1;
  for (int i = 0; i < c.actual_number_of_colors; ++i) {
    const JSAMPLE red = c.colormap[0][i];
    palette.push_back(grey ? JpegColour{red, red, red} : JpegColour{red, c.colormap[1][i], c.colormap[2][i]});
  }
  return palette;
}

void JpegDecoder::ReadRows(JpegRows& rows) {
  State& s = *s_;
  j_decompress_ptr c = &s.cinfo;
  const JpegOutput output = s.plan.output;
  if (output == JpegOutput::Indexed8 || output == JpegOutput::Bgr24) {
    // Straight from libjpeg into the caller's rows, as many per call as it gives.
    std::vector<JSAMPROW> pointers(c->output_height);
    for (JDIMENSION y = 0; y < c->output_height; ++y) pointers[y] = rows.first + rows.stride * y;
    while (c->output_scanline < c->output_height) {
      ReadScanlines(s, &pointers[c->output_scanline], c->output_height - c->output_scanline);
      rows.rowsDone = c->output_scanline;
      if (rows.rowsReady) rows.rowsReady(rows.receiver, rows.rowsDone);
    }
    return;
  }
  // Four-component rows pass through a small band buffer: the caller's
  // rows have room for three samples a pixel, or one.
  const JDIMENSION band = static_cast<JDIMENSION>(std::max(1, c->rec_outbuf_height));
  const std::size_t bandStride = std::size_t{c->output_width} * 4;
  std::vector<JSAMPLE> buffer(bandStride * band);
  std::vector<JSAMPROW> pointers(band);
  // Light from the ink transform, for grey output first in a row of its own.
  const ColourTransform* inks = s.inks.get();
  std::vector<std::uint8_t> light(inks && output == JpegOutput::CmykGrey8 ? std::size_t{c->output_width} * 3 : 0);
  for (JDIMENSION i = 0; i < band; ++i) pointers[i] = &buffer[bandStride * i];
  while (c->output_scanline < c->output_height) {
    const JDIMENSION first = c->output_scanline;
    const JDIMENSION got = ReadScanlines(s, pointers.data(), band);
    for (JDIMENSION i = 0; i < got; ++i) {
      std::uint8_t* row = rows.first + rows.stride * (first + i);
      if (inks && output == JpegOutput::CmykGrey8) {
        inks->Convert(pointers[i], bandStride, light.data(), light.size(), c->output_width, 1);
        BgrToGrey(light.data(), row, c->output_width);
      } else if (inks) {
        inks->Convert(pointers[i], bandStride, row, rows.stride, c->output_width, 1);
      } else if (output == JpegOutput::CmykGrey8)
        CmykToGrey(pointers[i], row, c->output_width, s.inverted);
      else
        CmykToBgr(pointers[i], row, c->output_width, s.inverted);
    }
    rows.rowsDone = first + got;
    if (rows.rowsReady) rows.rowsReady(rows.receiver, rows.rowsDone);
  }
}

void JpegDecoder::Finish() {
  s_->Run([](j_decompress_ptr cinfo, void*) { jpeg_finish_decompress(cinfo); });
}

}  // namespace formats
