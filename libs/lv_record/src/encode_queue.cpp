#include "encode_queue.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace lv_record {

struct EncodeQueue::Parts {
  struct Queued {
    AVFrame* frame;
    std::chrono::nanoseconds at;
  };

  FrameEncoder encoder;
  std::vector<YuvFrame> frames;  // every frame, whoever has it

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<AVFrame*> free;
  std::vector<AVFrame*> untouched;  // free frames never written
  std::deque<Queued> queued;
  std::optional<std::chrono::nanoseconds> failed_at;
  std::string failure;
  bool closing = false;   // encode what is queued, then stop
  bool dropping = false;  // stop at once
  std::thread thread;

  explicit Parts(FrameEncoder movie_encoder) : encoder(std::move(movie_encoder)) {}

  ~Parts() {
    {
      std::lock_guard lock(mutex);
      dropping = true;
    }
    changed.notify_all();
    if (thread.joinable()) thread.join();
  }

  // A frame not written yet costs whoever writes it first the making of its memory, which on a loaded
  // machine took the reader ticks. So the encoder, while it has nothing to encode, writes the free ones
  // first; the reader takes the others first (they lie at the back of `free`).
  void run() {
    for (;;) {
      Queued next{};
      AVFrame* to_touch = nullptr;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return dropping || closing || !queued.empty() || !untouched.empty(); });
        if (dropping) return;
        if (!queued.empty()) {
          next = queued.front();
        } else if (closing) {
          return;
        } else {
          to_touch = untouched.back();
          untouched.pop_back();
          std::erase(free, to_touch);
        }
      }
      if (to_touch) {
        touch(*to_touch);
        {
          std::lock_guard lock(mutex);
          free.push_back(to_touch);
        }
        changed.notify_all();
        continue;
      }
      auto added = encoder.add(*next.frame, next.at);
      {
        std::lock_guard lock(mutex);
        queued.pop_front();
        free.push_back(next.frame);
        if (!added) {
          failed_at = next.at;
          failure = added.error();
        }
      }
      changed.notify_all();
      if (!added) return;
    }
  }
};

int EncodeQueue::frames_for(FrameSize size) {
  constexpr std::size_t budget = std::size_t(64) << 20;
  const std::size_t frame = std::size_t(size.w) * std::size_t(size.h) * 3 / 2;
  return int(std::clamp<std::size_t>(budget / std::max<std::size_t>(frame, 1), 4, 30));
}

std::expected<std::unique_ptr<EncodeQueue>, std::string> EncodeQueue::start(FrameEncoder encoder,
                                                                            FrameSize size) {
  auto parts = std::make_unique<Parts>(std::move(encoder));
  for (int i = 0; i < frames_for(size); ++i) {
    parts->frames.push_back(yuv_frame(size));
    if (!parts->frames.back()) return std::unexpected(std::string("video file: out of memory"));
  }
  for (const YuvFrame& frame : parts->frames) parts->free.push_back(frame.get());
  parts->untouched = parts->free;
  Parts& p = *parts;
  p.thread = std::thread([&p] { p.run(); });
  return std::unique_ptr<EncodeQueue>(new EncodeQueue(std::move(parts)));
}

EncodeQueue::EncodeQueue(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
EncodeQueue::~EncodeQueue() = default;

std::expected<AVFrame*, std::string> EncodeQueue::free_frame() {
  Parts& p = *parts_;
  AVFrame* frame = nullptr;
  {
    std::unique_lock lock(p.mutex);
    p.changed.wait(lock, [&] { return p.failed_at || !p.free.empty(); });
    if (p.failed_at) return std::unexpected(p.failure);
    frame = p.free.back();
    p.free.pop_back();
    std::erase(p.untouched, frame);
  }
  // The encoder may still hold a frame's pixels; then the frame gets pixels of its own.
  if (av_frame_make_writable(frame) < 0) {
    std::lock_guard lock(p.mutex);
    p.free.push_back(frame);
    return std::unexpected(std::string("video file: out of memory"));
  }
  return frame;
}

void EncodeQueue::push(AVFrame* frame, std::chrono::nanoseconds at) {
  Parts& p = *parts_;
  {
    std::lock_guard lock(p.mutex);
    p.queued.push_back({frame, at});
  }
  p.changed.notify_all();
}

std::expected<void, std::string> EncodeQueue::close(std::chrono::nanoseconds end) {
  Parts& p = *parts_;
  {
    std::lock_guard lock(p.mutex);
    p.closing = true;
  }
  p.changed.notify_all();
  p.thread.join();
  return p.encoder.close(p.failed_at ? std::min(end, *p.failed_at) : end);
}

}  // namespace lv_record
