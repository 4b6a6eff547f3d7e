#ifndef FILAMORPH_APP_SELECTIONMEASURE_H
#define FILAMORPH_APP_SELECTIONMEASURE_H
// The live measure of the contour selection: what the coded file of the
// selection would weigh and how close its converged fill-in comes to the
// image, worked out on a thread of its own while the selection bars move.

#include <QObject>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/ModelReference.h"

namespace filamorph {

class ContourCoder;

struct SelectionMeasurement {
  int32_t contoursWritten = 0;
  uint64_t bytes = 0;
  int32_t width = 0;
  int32_t height = 0;
  // Of the file's model filled in to convergence against the reference's
  // gray levels; none without a reference of the same size.
  std::optional<double> psnr;
  QString referenceName;
};

// Each measure() cancels the one before: a measure that has not begun never
// begins, and one under way stops at its next stage and reports nothing.
// The traced table (contours, the gray and label planes the profiles are
// fitted from) is copied at the first measure() after forgetTable() and
// fitted once on the measuring thread; later measures only change which of
// its contours are selected.
class SelectionMeasure : public QObject {
  Q_OBJECT
 public:
  explicit SelectionMeasure(QObject* parent = nullptr);
  ~SelectionMeasure() override;

  // Measures the selection that analysis holds now; reference may be null.
  void measure(const ContourCoder& analysis, const ModelReference::Reference* reference);
  // The analysis has changed: the next measure copies its table again. Any
  // measure under way is cancelled.
  void forgetTable();
  bool busy() const;

 signals:
  void measured(const filamorph::SelectionMeasurement& measurement);

 private:
  struct Table;
  struct Request {
    std::shared_ptr<Table> table;
    std::vector<uint8_t> selected;
    std::vector<int32_t> ranks;
    uint64_t generation = 0;
  };

  void work();
  void run(Request& request);
  bool stale(const Request& request) const;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Request> pending_;
  std::shared_ptr<Table> table_;  // read and replaced on the GUI thread only
  uint64_t generation_ = 0;
  bool running_ = false;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace filamorph

Q_DECLARE_METATYPE(filamorph::SelectionMeasurement)

#endif  // FILAMORPH_APP_SELECTIONMEASURE_H
