/*
 * Measures the contour selection on a worker thread that starts at construction. The GUI thread
 * calls measure(), which copies the analysis table once per forgetTable(), packs the selection
 * flags and ranks into a Request, and hands it to work() through pending_ under mutex_. The worker
 * fits the table once, writes the coded bytes, can decode them to a converged reconstruction for a
 * PSNR, and posts the result back. generation_ is bumped by measure(), forgetTable() and the
 * destructor; each stage and the final delivery compare against it and drop work a newer request
 * has replaced.
 */
#include "app/SelectionMeasure.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "codecfile/CodedBytes.h"
#include "commands/CommandParameters.h"
#include "contours/ContourCoder.h"
#include "evaluation/Metrics.h"
#include "optimise/CodedModel.h"
#include "reconstruct/Reconstructor.h"

namespace filamorph {
namespace {

// Allocates the target to the source's rows and columns and copies every element, so the worker's
// plane shares no storage with the one the GUI keeps editing.
template <typename T>
void copyPlane(const Plane<T>& from, Plane<T>& to) {
  to.allocate(from.rows(), from.cols());
  std::copy_n(from.data(), from.size(), to.data());
}

}  // namespace

struct SelectionMeasure::Table {
  ContourCoder coder;
  std::shared_ptr<const ModelReference::Reference> reference;
  bool fitted = false;
};

// The worker starts here and waits in work() until the first request. The registration lets
// SelectionMeasurement be carried by queued signal connections.
SelectionMeasure::SelectionMeasure(QObject* parent) : QObject(parent), worker_([this] { work(); }) {
  qRegisterMetaType<SelectionMeasurement>();
}

// Setting stopping_ and bumping the generation under the lock wakes the worker from its wait and
// makes any run in progress stop at its next stale() check. join() then waits for that run to
// return.
SelectionMeasure::~SelectionMeasure() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    ++generation_;
  }
  wake_.notify_one();
  worker_.join();
}

void SelectionMeasure::measure(const ContourCoder& analysis, const ModelReference::Reference* reference) {
  // The table is copied only after construction or forgetTable(). Later calls reuse it and send
  // only the new selection.
  if (table_ == nullptr) {
    auto table = std::make_shared<Table>();
    ContourCoder& coder = table->coder;
    coder.width = analysis.width;
    coder.height = analysis.height;
    coder.rows = analysis.rows;
    coder.cols = analysis.cols;
    copyPlane(analysis.grayPlane, coder.grayPlane);
    coder.grayPlaneAllocated = 1;
    copyPlane(analysis.labelPlane, coder.labelPlane);
    coder.contours = analysis.contours;
    coder.contourCount = analysis.contourCount;
    if (reference != nullptr) {
      auto copy = std::make_shared<ModelReference::Reference>();
      copyPlane(reference->gray, copy->gray);
      copy->fileName = reference->fileName;
      table->reference = std::move(copy);
    }
    table_ = std::move(table);
  }
  Request request;
  request.table = table_;
  // The flags and ranks travel with the request, one entry per contour in analysis order, because
  // the worker alone touches the table's copy of the contours.
  for (const Contour& contour : analysis.contours) {
    request.selected.push_back(contour.selected);
    request.ranks.push_back(contour.rank);
  }
  {
    const std::lock_guard lock(mutex_);
    // A new generation makes every earlier request stale. Replacing pending_ drops a request the
    // worker has not taken yet.
    request.generation = ++generation_;
    pending_ = std::move(request);
  }
  wake_.notify_one();
}

void SelectionMeasure::forgetTable() {
  // table_ is reset outside the lock because only the GUI thread touches it. A run in progress
  // holds its own shared_ptr to the old table and stops at its next stale() check.
  table_.reset();
  const std::lock_guard lock(mutex_);
  pending_.reset();
  ++generation_;
}

bool SelectionMeasure::busy() const {
  const std::lock_guard lock(mutex_);
  // Also true while a stale request is still pending or running.
  return running_ || pending_.has_value();
}

bool SelectionMeasure::stale(const Request& request) const {
  const std::lock_guard lock(mutex_);
  return request.generation != generation_;
}

void SelectionMeasure::work() {
  for (;;) {
    Request request;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || pending_.has_value(); });
      // stopping_ is tested before pending_, so a request still waiting at shutdown is abandoned.
      if (stopping_) return;
      request = std::move(*pending_);
      pending_.reset();
      running_ = true;
    }
    // Runs without the lock, so measure() can queue a newer request in the meantime.
    run(request);
    const std::lock_guard lock(mutex_);
    running_ = false;
  }
}

void SelectionMeasure::run(Request& request) {
  Table& table = *request.table;
  ContourCoder& coder = table.coder;
  // The table is the measuring thread's alone once handed over: the fit, as
  // Obtain Filamorph makes it, is done by the first measure of a table.
  if (!table.fitted) {
    // The fit runs here, not in measure(), so the GUI thread never waits for computeNormals() and
    // buildModel(). fitted limits it to the first run on each table, and the fit cannot be
    // interrupted.
    coder.computeNormals();
    coder.profileLambda = kProfileLambda;
    coder.buildModel();
    table.fitted = true;
  }
  if (stale(request)) return;
  // Bounded by both lengths, so only the contours present in both the table and the request are
  // updated.
  for (std::size_t i = 0; i < coder.contours.size() && i < request.selected.size(); ++i) {
    coder.contours[i].selected = request.selected[i];
    coder.contours[i].rank = request.ranks[i];
  }

  std::vector<uint8_t> bytes;
  ContourCoder::CodedFileSummary summary;
  // A failed write returns without emitting, so the last measurement shown stays on screen.
  if (!writeCodedBytes(coder, bytes, &summary) || stale(request)) return;
  SelectionMeasurement measurement;
  measurement.contoursWritten = summary.contoursWritten;
  measurement.bytes = bytes.size();
  measurement.width = coder.width;
  measurement.height = coder.height;

  // The file's model as Open Coded Image lays it, then the converged fill-in.
  const ModelReference::Reference* reference = table.reference.get();
  // A PSNR needs a reference on the same grid as the coder. Otherwise psnr stays empty and
  // selectionReport() leaves it out.
  if (reference != nullptr && reference->gray.rows() == coder.rows && reference->gray.cols() == coder.cols) {
    ContourCoder decoded;
    Reconstructor reconstruction;
    // Decodes the bytes just written, so the score is for what the file would hold rather than for
    // the model in memory.
    if (!decodeConverged(bytes, 1, decoded, reconstruction) || stale(request)) return;
    measurement.psnr = evaluation::psnr(reference->gray, reconstruction.grayPlane);
    measurement.referenceName = reference->fileName;
  }
  if (stale(request)) return;
  const uint64_t generation = request.generation;
  // Posted to this object's thread. The generation is checked again there because a measure() or
  // forgetTable() may run between posting and delivery.
  QMetaObject::invokeMethod(
      this,
      [this, generation, measurement] {
        {
          const std::lock_guard lock(mutex_);
          if (generation != generation_) return;
        }
        emit measured(measurement);
      },
      Qt::QueuedConnection);
}

}  // namespace filamorph
