// The PNG files of a run's frames: drawn one after the other, encoded by a
// small pool of threads, written in the order they came. The frame's pixels
// are copied when it is added, so the next frame can be drawn at once; at
// most a few frames wait at any time, so memory stays bounded however long
// the run. A frame equal to the one before is not encoded again: its file
// is the same.
#pragma once

#include <cairo.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "k729base/error.h"
#include "k729render/png.h"

namespace k729::panel {

class FrameWriter {
public:
    // `threads` encoders, 0 for one per processor.
    explicit FrameWriter(unsigned threads = 0);
    // Stops the encoders; frames not written by then are dropped.
    ~FrameWriter();
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // Queues the frame for the file `path`, writing the oldest frames first
    // when too many wait. An error once a frame could not be encoded or
    // written; nothing more is written then.
    ErrorOr<void> add(cairo_surface_t* frame, std::string path);
    // Writes every frame still queued. An error as `add`.
    ErrorOr<void> finish();

    unsigned threads() const { return static_cast<unsigned>(workers_.size()); }
    // Frames handed to the encoders so far (the others repeated the one before).
    std::size_t encodings() const { return encodings_; }

private:
    using Png = std::vector<std::uint8_t>;
    struct Job {
        std::shared_ptr<const render::ImagePixels> pixels;
        std::string path;
        bool repeat = false; // the previous frame's file again
        bool done = false;   // encoded
        std::optional<ErrorOr<Png>> png;
    };

    void work();
    // Writes the oldest waiting frame; its failure is kept as the writer's.
    ErrorOr<void> writeOldest(std::unique_lock<std::mutex>& lock);
    Error fail(std::string why);
    // The kept failure, if any.
    ErrorOr<void> failure() const;

    std::mutex mutex_;
    std::condition_variable queued_, encoded_;
    std::list<Job> waiting_;     // in the order added; each until it is written
    std::deque<Job*> unclaimed_; // not taken by an encoder yet
    std::size_t encoding_ = 0;   // waiting jobs that are not repeats
    std::size_t waitingBytes_ = 0;
    bool stopping_ = false;
    std::string failure_;
    // The adding thread's own: the last frame added and the last file written.
    std::shared_ptr<const render::ImagePixels> last_;
    std::shared_ptr<const Png> lastPng_;
    std::size_t encodings_ = 0;
    std::vector<std::thread> workers_;
};

} // namespace k729::panel
