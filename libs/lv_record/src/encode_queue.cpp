#include "encode_queue.hpp"

#include <condition_variable>
#include <cstring>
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
  Failed failed;
  std::vector<AVFrame*> frames;  // every frame, whoever has it

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<AVFrame*> free;
  std::deque<Queued> queued;
  std::optional<std::chrono::nanoseconds> failed_at;
  std::string failure;
  bool closing = false;   // encode what is queued, then stop
  bool dropping = false;  // stop at once
  std::thread thread;

  Parts(FrameEncoder movie_encoder, Failed on_failure)
      : encoder(std::move(movie_encoder)), failed(std::move(on_failure)) {}

  ~Parts() {
    {
      std::lock_guard lock(mutex);
      dropping = true;
    }
    changed.notify_all();
    if (thread.joinable()) thread.join();
    for (AVFrame* frame : frames) av_frame_free(&frame);
  }

  // The frames' memory is touched here, while the reader makes its first frame, rather than page by page
  // in the reader's first ticks: on a loaded machine the first touch of a frame cost it ticks.
  void make_ready() {
    for (AVFrame* frame : frames) {
      for (int plane = 0; plane < 3; ++plane)
        std::memset(frame->data[plane], 0,
                    std::size_t(frame->linesize[plane]) *
                        std::size_t(plane ? (frame->height + 1) / 2 : frame->height));
      {
        std::lock_guard lock(mutex);
        free.push_back(frame);
      }
      changed.notify_all();
    }
  }

  void run() {
    make_ready();
    for (;;) {
      Queued next{};
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return dropping || closing || !queued.empty(); });
        if (dropping || queued.empty()) return;
        next = queued.front();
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
      if (!added) return failed(added.error(), next.at);
    }
  }
};

std::expected<std::unique_ptr<EncodeQueue>, std::string> EncodeQueue::start(FrameEncoder encoder,
                                                                            FrameSize size, Failed failed) {
  auto parts = std::make_unique<Parts>(std::move(encoder), std::move(failed));
  for (int i = 0; i < kFrames; ++i) {
    AVFrame* frame = av_frame_alloc();
    if (!frame) return std::unexpected(std::string("video file: out of memory"));
    parts->frames.push_back(frame);
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = size.w;
    frame->height = size.h;
    if (av_frame_get_buffer(frame, 0) < 0) return std::unexpected(std::string("video file: out of memory"));
  }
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
