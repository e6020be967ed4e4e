/*
 * Runs libjpeg over a JPEG in memory, with callbacks for errors, input and progress that the
 * Decompressor constructor installs. Each later step goes through Run, which sets a fresh jump
 * target for the error exit. The callbacks reach their own state by casting libjpeg's pointer, so
 * pub must stay the first member of those structs. The data is not copied and must outlive the
 * decoding, and after a failed step the decompressor is destroyed and cannot go on.
 */
#include "jpeg_glue.h"

#include <algorithm>
#include <utility>

#include "format.h"
#include "jpeg_error_codes.h"
#include "jpeg_image.h"
#include "seams.h"

namespace view::jpeg {

namespace {

constexpr std::size_t BlockSize = 4096;
const JOCTET EndOfImage[2] = {0xFF, JPEG_EOI};

// ---- error manager: errors leave by longjmp, everything else is dropped

void ErrorExit(j_common_ptr cinfo) {
  // libjpeg has stored its code in msg_code by now, so the jump value only has to be non-zero.
  std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}
// Warnings end here too, so damaged data that libjpeg can work round does not stop a decode.
void EmitMessage(j_common_ptr, int) {}
void OutputMessage(j_common_ptr) {}
void FormatNoMessage(j_common_ptr, char* buffer) { buffer[0] = '\0'; }
void ResetErrorMgr(j_common_ptr cinfo) {
  cinfo->err->num_warnings = 0;
  cinfo->err->msg_code = 0;
}

// ---- source manager

void InitSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
  // An input of 10000 bytes is handed over as 4096, 4096 and 1808 bytes; the next call finds 0
  // left.
  const std::size_t count = std::min(BlockSize, src->size - src->position);
  if (count == 0) {
    if (src->position == 0) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    // A file cut short: end it here and let libjpeg fill in the rest.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    // position stays at the end, so a further call supplies the same marker again.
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
  // Skipping 5000 bytes with 1000 buffered leaves 4000 to go; a refill of 4096 then covers them
  // and 96 stay buffered. Past the end each refill brings the two marker bytes, so the loop still
  // finishes.
  while (count > static_cast<long>(src->bytes_in_buffer)) {
    count -= static_cast<long>(src->bytes_in_buffer);
    FillInputBuffer(cinfo);
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= static_cast<std::size_t>(count);
}

void TermSource(j_decompress_ptr) {}

// ---- progress monitor

// Hands an accepted report on; false when the receiver raised, whose
// exception then waits in the decompressor. Nothing of C++ stays alive
// on return, so the caller may leave libjpeg by the error exit.
bool Deliver(j_common_ptr cinfo, ProgressMonitor& m) noexcept {
  try {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    const ProgressSample sample{m.pub.pass_counter,      m.pub.pass_limit,  m.pub.completed_passes,
                                m.pub.total_passes,      d->output_width,   d->output_scanline,
                                d->output_height};
    ProgressReport report{};
    if (NextProgressReport(m, ui::TickCount(), sample, report))
      m.report(m.graphic, report.percent, report.redrawNow, report.r);
    return true;
  } catch (...) {
    static_cast<Decompressor*>(cinfo->client_data)->pendingException = std::current_exception();
    return false;
  }
}

void MonitorProgress(j_common_ptr cinfo) {
  auto* m = reinterpret_cast<ProgressMonitor*>(cinfo->progress);
  if (!m->report || !m->graphic) return;
  // The error exit is taken only after Deliver has returned, because a longjmp out of its catch
  // block would skip C++ cleanup.
  if (!Deliver(cinfo, *m)) (*cinfo->err->error_exit)(cinfo);
}

}  // namespace

bool NextProgressReport(ProgressMonitor& m, unsigned long now, const ProgressSample& s, ProgressReport& out) {
  // Unsigned subtraction keeps the interval right when the tick count wraps round to 0.
  if (now - m.lastTime < 500) return false;
  const unsigned long previous = m.lastTime;
  m.lastTime = now;
  if (previous == 0) return false;

  RECT r{0, static_cast<LONG>(m.lastRow), static_cast<LONG>(s.outputWidth), static_cast<LONG>(s.outputScanline)};
  if (r.bottom < r.top) r.bottom = static_cast<LONG>(s.outputHeight);  // a new pass has begun
  // One of two passes completed and the next at 50 of 100 gives 1.5 / 2, so 75 percent.
  const double done = s.completedPasses + static_cast<double>(s.passCounter) / static_cast<double>(s.passLimit);
  const int percent = static_cast<int>(100.0 * done / s.totalPasses);
  // lastTime has already moved on but lastRow has not, so the rows of a dropped report are
  // included in the next one.
  if (percent == m.lastPercent) return false;

  m.lastPercent = percent;
  m.lastRow = s.outputScanline;
  out = {static_cast<std::uint8_t>(percent), r.bottom - r.top >= 4, r};
  return true;
}

// ---- the decompressor

Decompressor::Decompressor(const std::uint8_t* data, std::size_t size, ProgressMonitor* progress) {
  cinfo_.err = jpeg_std_error(&err_.pub);
  err_.pub.error_exit = ErrorExit;
  err_.pub.emit_message = EmitMessage;
  err_.pub.output_message = OutputMessage;
  err_.pub.format_message = FormatNoMessage;
  err_.pub.reset_error_mgr = ResetErrorMgr;
  // Deliver finds its way back to this object through client_data.
  cinfo_.client_data = this;
  alive_ = true;  // a failed creation is destroyed like any other failure
  Run([](j_decompress_ptr cinfo, void*) { jpeg_create_decompress(cinfo); });

  // Creation clears the struct except for err and client_data, so the source and the progress
  // monitor can only be attached afterwards.
  src_.pub.init_source = InitSource;
  src_.pub.fill_input_buffer = FillInputBuffer;
  src_.pub.skip_input_data = SkipInputData;
  src_.pub.resync_to_restart = jpeg_resync_to_restart;
  src_.pub.term_source = TermSource;
  src_.data = data;
  src_.size = size;
  src_.position = 0;
  cinfo_.src = &src_.pub;

  if (progress) {
    progress->pub.progress_monitor = MonitorProgress;
    progress->lastPercent = 0;
    progress->lastTime = 0;
    progress->lastRow = 0;
    cinfo_.progress = &progress->pub;
  }
}

Decompressor::~Decompressor() { Destroy(); }

void Decompressor::Destroy() noexcept {
  if (!alive_) return;
  // Cleared first, so the destructor does nothing after Run has already destroyed a failed
  // decompressor.
  alive_ = false;
  jpeg_destroy_decompress(&cinfo_);
}

int Decompressor::Guarded(Decompressor& self, Step step, void* arg) noexcept {
  // The jump target is valid only while this call is active, so every step has to run inside it.
  // Message codes are never negative, which leaves -1 free to mean success.
  if (setjmp(self.err_.jump)) return self.err_.pub.msg_code;
  step(&self.cinfo_, arg);
  return -1;
}

void Decompressor::Run(Step step, void* arg) {
  const int code = Guarded(*this, step, arg);
  if (code < 0) return;
  // When the constructor's own step fails, the destructor never runs, so libjpeg's memory has to
  // be released here before throwing.
  Destroy();
  if (pendingException) std::rethrow_exception(std::exchange(pendingException, nullptr));
  throw EJPEG(ui::Format(JPEGErrorText, {SixBErrorNumber(code)}));
}

void Decompressor::ReadHeader() {
  Run([](j_decompress_ptr cinfo, void*) { jpeg_read_header(cinfo, TRUE); });
}

void Decompressor::CalcOutputDimensions() {
  Run([](j_decompress_ptr cinfo, void*) { jpeg_calc_output_dimensions(cinfo); });
}

void Decompressor::StartDecompress() {
  Run([](j_decompress_ptr cinfo, void*) { jpeg_start_decompress(cinfo); });
}

namespace {
// A Step is a plain function pointer and its lambda cannot capture, so arguments and result travel
// through this struct.
struct ScanlineRequest {
  JSAMPARRAY rows;
  JDIMENSION maxRows;
  JDIMENSION got;
};
}  // namespace

unsigned Decompressor::ReadScanlines(JSAMPARRAY rows, unsigned maxRows) {
  ScanlineRequest request{rows, maxRows, 0};
  Run(
      [](j_decompress_ptr cinfo, void* arg) {
        auto* req = static_cast<ScanlineRequest*>(arg);
        req->got = jpeg_read_scanlines(cinfo, req->rows, req->maxRows);
      },
      &request);
  return request.got;
}

void Decompressor::FinishDecompress() {
  Run([](j_decompress_ptr cinfo, void*) { jpeg_finish_decompress(cinfo); });
}

}  // namespace view::jpeg
