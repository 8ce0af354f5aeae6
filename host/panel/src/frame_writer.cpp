#include "k729panel/frame_writer.h"

#include "k729core/files.h"
#include "k729core/platform.h"

#include <algorithm>

namespace k729::panel {
namespace {

// Frames waiting to be encoded: a few per encoder keep every encoder busy
// while the next frame is drawn; large frames are held to a byte budget.
constexpr std::size_t kFramesPerThread = 2;
constexpr std::size_t kMaxWaitingBytes = 256u << 20;

} // namespace

FrameWriter::FrameWriter(unsigned threads) {
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    workers_.reserve(threads);
    // The encoders start with the staging's signals blocked, and keep them so:
    // the handler that empties a run's staging folder then runs on the thread
    // that writes the files, never beside it while it adds one.
    core::HeldSignals held;
    for (unsigned i = 0; i < threads; ++i)
        workers_.emplace_back([this] { work(); });
}

FrameWriter::~FrameWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

void FrameWriter::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        queued_.wait(lock, [&] { return stopping_ || !unclaimed_.empty(); });
        if (stopping_) return;
        Job* job = unclaimed_.front();
        unclaimed_.pop_front();
        lock.unlock();
        ErrorOr<Png> png = render::encodePng(*job->pixels);
        lock.lock();
        job->png.emplace(std::move(png));
        job->done = true;
        encoded_.notify_all();
    }
}

Error FrameWriter::fail(std::string why) {
    failure_ = why;
    return Error{std::move(why)};
}

ErrorOr<void> FrameWriter::failure() const {
    if (failure_.empty()) return {};
    return Error{failure_};
}

ErrorOr<void> FrameWriter::writeOldest(std::unique_lock<std::mutex>& lock) {
    Job& job = waiting_.front();
    const std::string path = std::move(job.path);
    if (!job.repeat) {
        encoded_.wait(lock, [&] { return job.done; });
        --encoding_;
        waitingBytes_ -= job.pixels->bytes.size();
        if (job.png->isError()) {
            const std::string why = job.png->error().message;
            waiting_.pop_front();
            return fail("cannot write " + path + ": " + why);
        }
        lastPng_ = std::make_shared<const Png>(job.png->release());
    }
    waiting_.pop_front();
    // Written without the lock: the encoders go on meanwhile.
    lock.unlock();
    // Frames are new files of a run's own staging folder.
    const ErrorOr<void> written = core::platform().writeNewFile(
        path, {reinterpret_cast<const char*>(lastPng_->data()), lastPng_->size()});
    lock.lock();
    if (written.isError()) return fail("cannot write " + path + ": " + written.error().message);
    return {};
}

ErrorOr<void> FrameWriter::add(cairo_surface_t* frame, std::string path) {
    std::unique_lock<std::mutex> lock(mutex_);
    TRY(failure());
    lock.unlock();
    const bool repeat = last_ && last_->sameAs(frame);
    if (!repeat) {
        ErrorOr<render::ImagePixels> pixels = render::ImagePixels::copyOf(frame);
        if (pixels.isError()) return Error{"cannot write " + path + ": " + pixels.error().message};
        last_ = std::make_shared<const render::ImagePixels>(pixels.release());
        ++encodings_;
    }
    const std::size_t bytes = repeat ? 0 : last_->bytes.size();
    lock.lock();
    // Frames already encoded go out at once; older ones are waited for
    // when the encoders have enough to do.
    auto mustWrite = [&] {
        const Job& oldest = waiting_.front();
        return oldest.repeat || oldest.done || encoding_ >= kFramesPerThread * workers_.size() ||
               waitingBytes_ + bytes > kMaxWaitingBytes;
    };
    while (!waiting_.empty() && mustWrite())
        TRY(writeOldest(lock));
    waiting_.push_back({last_, std::move(path), repeat, false, std::nullopt});
    if (!repeat) {
        ++encoding_;
        waitingBytes_ += bytes;
        unclaimed_.push_back(&waiting_.back());
        lock.unlock();
        queued_.notify_one();
    }
    return {};
}

ErrorOr<void> FrameWriter::finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!waiting_.empty() && failure_.empty())
        if (writeOldest(lock).isError()) break;
    return failure();
}

} // namespace k729::panel
