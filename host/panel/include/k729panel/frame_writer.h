// The PNG files of a run's frames: drawn one after the other, encoded by a
// small pool of threads, written in the order they came. The frame's pixels
// are copied when it is added, so the next frame can be drawn at once; at
// most a few frames wait at any time, so memory stays bounded however long
// the run.
#pragma once

#include <cairo.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "k729host/error.h"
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
    // when too many wait. False (with the reason) once a frame could not be
    // encoded or written; nothing more is written then.
    bool add(cairo_surface_t* frame, std::string path, std::string* error = nullptr);
    // Writes every frame still queued. False (with the reason) as `add`.
    bool finish(std::string* error = nullptr);

    unsigned threads() const { return static_cast<unsigned>(workers_.size()); }

private:
    struct Job {
        render::ImagePixels pixels;
        std::string path;
        bool done = false;
        std::optional<host::ErrorOr<std::vector<std::uint8_t>>> png;
    };

    void work();
    bool writeOldest(std::unique_lock<std::mutex>& lock);
    bool failed(std::string* error) const;

    std::mutex mutex_;
    std::condition_variable queued_, encoded_;
    std::list<Job> waiting_;     // in the order added; each until it is written
    std::deque<Job*> unclaimed_; // not taken by an encoder yet
    std::size_t waitingBytes_ = 0;
    bool stopping_ = false;
    std::string failure_;
    std::vector<std::thread> workers_;
};

} // namespace k729::panel
