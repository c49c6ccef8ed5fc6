/*
 * Computes BLAKE3 digests of data that is wholly in memory. The input is cut into 1024-byte
 * chunks, each chunk is reduced to eight words by chaining its 64-byte blocks through `compress`,
 * and the results are joined pairwise into a binary tree. The last compression of a chunk or
 * parent is held back in a Node, since only at the end of the input is it known which one is the
 * root. The hex form is a thin layer over the same digest.
 */
#include "lv_base/blake3.hpp"

#include <algorithm>
#include <vector>

namespace lv_base {
namespace {

using Words8 = std::array<std::uint32_t, 8>;
using Words16 = std::array<std::uint32_t, 16>;

constexpr Words8 kIv = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                        0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};
constexpr std::array<std::size_t, 16> kPermutation = {2, 6, 3, 10, 7, 0, 4, 13, 1, 11, 12, 5, 9, 14, 15, 8};

// These flags go into the compression state, so that the same words hash differently as a chunk's
// start, its end, a parent or the root.
constexpr std::uint32_t kChunkStart = 1;
constexpr std::uint32_t kChunkEnd = 2;
constexpr std::uint32_t kParent = 4;
constexpr std::uint32_t kRoot = 8;

constexpr std::size_t kBlockBytes = 64;
constexpr std::size_t kChunkBytes = 1024;

constexpr std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void mix(Words16& s, std::size_t a, std::size_t b, std::size_t c, std::size_t d, std::uint32_t x,
         std::uint32_t y) {
  s[a] = s[a] + s[b] + x;
  s[d] = rotr(s[d] ^ s[a], 16);
  s[c] = s[c] + s[d];
  s[b] = rotr(s[b] ^ s[c], 12);
  s[a] = s[a] + s[b] + y;
  s[d] = rotr(s[d] ^ s[a], 8);
  s[c] = s[c] + s[d];
  s[b] = rotr(s[b] ^ s[c], 7);
}

// Seven rounds mix first the columns and then the diagonals of a 4x4 word state. The message is
// taken by value because it is reordered after each round.
Words16 compress(const Words8& cv, Words16 m, std::uint64_t counter, std::uint32_t block_len,
                 std::uint32_t flags) {
  Words16 s = {cv[0],  cv[1],  cv[2],  cv[3],
               cv[4],  cv[5],  cv[6],  cv[7],
               kIv[0], kIv[1], kIv[2], kIv[3],
               static_cast<std::uint32_t>(counter), static_cast<std::uint32_t>(counter >> 32), block_len, flags};
  for (int round = 0; round < 7; ++round) {
    mix(s, 0, 4, 8, 12, m[0], m[1]);
    mix(s, 1, 5, 9, 13, m[2], m[3]);
    mix(s, 2, 6, 10, 14, m[4], m[5]);
    mix(s, 3, 7, 11, 15, m[6], m[7]);
    mix(s, 0, 5, 10, 15, m[8], m[9]);
    mix(s, 1, 6, 11, 12, m[10], m[11]);
    mix(s, 2, 7, 8, 13, m[12], m[13]);
    mix(s, 3, 4, 9, 14, m[14], m[15]);
    Words16 permuted;
    for (std::size_t i = 0; i < 16; ++i) permuted[i] = m[kPermutation[i]];
    m = permuted;
  }
  for (std::size_t i = 0; i < 8; ++i) {
    s[i] ^= s[i + 8];
    s[i + 8] ^= cv[i];
  }
  return s;
}

Words8 first_eight(const Words16& s) {
  Words8 out;
  std::copy_n(s.begin(), 8, out.begin());
  return out;
}

// A block of up to 64 bytes as little-endian words, the missing bytes zero.
Words16 block_words(std::span<const std::uint8_t> block) {
  // The caller must keep to 64 bytes: a longer block would index past the sixteen words.
  Words16 m{};
  for (std::size_t i = 0; i < block.size(); ++i) m[i / 4] |= std::uint32_t{block[i]} << (8 * (i % 4));
  return m;
}

// The last compression of a node, kept apart because the root's differs only in its flag.
struct Node {
  Words8 cv;
  Words16 block;
  std::uint64_t counter;
  std::uint32_t block_len;
  std::uint32_t flags;

  Words8 chaining_value() const { return first_eight(compress(cv, block, counter, block_len, flags)); }
  // The counter is 0 because this is the first output block; a chunk's own index no longer counts
  // once it is the root.
  Words16 root() const { return compress(cv, block, 0, block_len, flags | kRoot); }
};

// A chunk is its blocks chained; the last one (possibly short, or empty for an empty input) ends it.
Node chunk_node(std::span<const std::uint8_t> chunk, std::uint64_t index) {
  Words8 cv = kIv;
  std::uint32_t start = kChunkStart;
  // Strictly greater, so the final block stays uncompressed even when it is full: a chunk of 1024
  // bytes compresses 15 blocks here and returns the 16th.
  while (chunk.size() > kBlockBytes) {
    cv = first_eight(compress(cv, block_words(chunk.first(kBlockBytes)), index, kBlockBytes, start));
    chunk = chunk.subspan(kBlockBytes);
    start = 0;
  }
  // The true length goes in beside the zero-padded words, so "a" and "a" followed by a zero byte
  // hash differently. A chunk of one block carries both the start and the end flag.
  return {cv, block_words(chunk), index, static_cast<std::uint32_t>(chunk.size()), start | kChunkEnd};
}

Node parent_node(const Words8& left, const Words8& right) {
  Words16 block;
  std::copy(left.begin(), left.end(), block.begin());
  std::copy(right.begin(), right.end(), block.begin() + 8);
  return {kIv, block, 0, kBlockBytes, kParent};
}

}  // namespace

Blake3Digest blake3(std::span<const std::uint8_t> bytes) {
  // Completed subtrees, largest first; after n chunks the stack holds one per set bit of n.
  std::vector<Words8> stack;
  std::uint64_t index = 0;
  // A last chunk of exactly 1024 bytes is left for after the loop, since it may have to be the
  // root or its right child.
  while (bytes.size() > kChunkBytes) {
    Words8 cv = chunk_node(bytes.first(kChunkBytes), index).chaining_value();
    ++index;
    // Works like the carry of a binary counter: each trailing zero bit of the count stands for a
    // finished left sibling of equal size on the stack. After chunk 4 (binary 100) it runs twice,
    // joining chunks 3 and 4, then that pair to chunks 1 and 2.
    for (std::uint64_t done = index; (done & 1) == 0; done >>= 1) {
      cv = parent_node(stack.back(), cv).chaining_value();
      stack.pop_back();
    }
    stack.push_back(cv);
    bytes = bytes.subspan(kChunkBytes);
  }
  Node node = chunk_node(bytes, index);
  // Joins the leftover subtrees from the smallest up, each as the left side because its bytes come
  // earlier. With an empty stack the lone chunk is itself the root.
  while (!stack.empty()) {
    node = parent_node(stack.back(), node.chaining_value());
    stack.pop_back();
  }
  const Words16 out = node.root();
  Blake3Digest digest;
  for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<std::uint8_t>(out[i / 4] >> (8 * (i % 4)));
  return digest;
}

std::string blake3_hex(std::string_view text) {
  const Blake3Digest digest =
      blake3({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(digest.size() * 2);
  for (std::uint8_t b : digest) {
    hex.push_back(digits[b >> 4]);
    hex.push_back(digits[b & 15]);
  }
  return hex;
}

}  // namespace lv_base
