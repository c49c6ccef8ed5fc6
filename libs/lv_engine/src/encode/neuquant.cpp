/*
 * Learns 256 RGBA colours from a picture and then finds the one nearest to a given colour. The
 * constructor does all the work that changes state: a temporary Network starts as a grey ramp, is
 * pulled towards sampled pixels and is rounded into the palette. The palette is then sorted by
 * green and indexed by green value, which lets nearest() stop its search early. Sorting renumbers
 * the colours, so an index means a place in the sorted palette, not a neuron.
 */
#include "encode/neuquant.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace lv_engine::encode {
namespace {

constexpr int kNetSize = NeuQuant::kColors;
constexpr int kCycles = 100;            // learning cycles: alpha and radius shrink this many times
constexpr double kBeta = 1.0 / 1024.0;  // how fast a neuron's win frequency follows
constexpr double kBetaGamma = 1.0;      // beta times gamma (1024): the bias a win costs
constexpr int kInitAlpha = 1 << 10;
constexpr int kRadiusBiasShift = 6;
// A reach of 32 neurons, held with 6 fractional bits as 2048. Without them the integer decrease
// would stall at radius 29, where 29 / 30 is 0.
constexpr int kInitRadius = (kNetSize / 8) << kRadiusBiasShift;
constexpr int kRadiusDecrease = 30;
constexpr std::array kPrimes{499, 491, 487, 503};

struct Neuron {
  double c[4];  // R, G, B, A
};

class Network {
 public:
  Network() {
    for (int i = 0; i < kNetSize; ++i) {
      const double grey = i * 256.0 / kNetSize;
      // The darkest entries start translucent so that transparent pixels find a home quickly.
      neurons_[i] = {{grey, grey, grey, i < 16 ? i * 16.0 : 255.0}};
      frequency_[i] = 1.0 / kNetSize;
      bias_[i] = 0;
    }
  }

  // Needs at least one pixel, since positions are taken modulo the count. With fewer pixels than
  // `sample_factor`, `samples` is 0 and the grey ramp stays as it was.
  void learn(std::span<const std::uint8_t> rgba, int sample_factor) {
    const std::size_t pixel_count = rgba.size() / 4;
    const std::size_t samples = pixel_count / std::size_t(sample_factor);
    // 100000 samples shrink the rates after every 1000. Below 200 samples the step is 1, so they
    // shrink after each sample.
    const std::size_t delta = std::max<std::size_t>(samples / kCycles, 1);
    const int alpha_decrease = 30 + (sample_factor - 1) / 3;
    // A prime that does not divide the pixel count shares no factor with it, so stepping by it
    // modulo the count reaches every pixel before repeating one. The last prime remains the step
    // if all four divide the count.
    std::size_t step = kPrimes.back();
    for (int prime : kPrimes)
      if (pixel_count % std::size_t(prime) != 0) {
        step = std::size_t(prime);
        break;
      }

    int alpha = kInitAlpha;
    int bias_radius = kInitRadius;
    int radius = bias_radius >> kRadiusBiasShift;
    std::size_t position = 0;
    for (std::size_t i = 0; i < samples;) {
      const std::uint8_t* p = rgba.data() + position * 4;
      const double pixel[4] = {double(p[0]), double(p[1]), double(p[2]), double(p[3])};
      const int winner = contest(pixel);
      // Starts at 1, so the first winner lands exactly on its pixel; later ones cover a shrinking
      // part of the way.
      const double rate = double(alpha) / kInitAlpha;
      move_towards(neurons_[winner], rate, pixel);
      // At radius 1 no neighbour lies within reach, and radius 0 would make the falloff divide by
      // zero.
      if (radius > 1) move_neighbours(rate, radius, winner, pixel);
      position = (position + step) % pixel_count;
      if (++i % delta == 0) {
        // The first cycle takes alpha from 1024 to 990 at factor 1, and bias_radius from 2048 to
        // 1980, which is radius 30.
        alpha -= alpha / alpha_decrease;
        bias_radius -= bias_radius / kRadiusDecrease;
        radius = bias_radius >> kRadiusBiasShift;
      }
    }
  }

  Rgba color(int i) const {
    Rgba out;
    for (int c = 0; c < 4; ++c) out[c] = std::uint8_t(std::clamp(std::lround(neurons_[i].c[c]), 0L, 255L));
    return out;
  }

 private:
  static void move_towards(Neuron& n, double rate, const double* pixel) {
    for (int c = 0; c < 4; ++c) n.c[c] -= rate * (n.c[c] - pixel[c]);
  }

  // Neighbours within `radius` of the winner move too, less the farther they are.
  void move_neighbours(double rate, int radius, int winner, const double* pixel) {
    // Both bounds are exclusive, hence -1 and kNetSize at the ends of the network.
    const int low = std::max(winner - radius, -1), high = std::min(winner + radius, kNetSize);
    const double radius_squared = double(radius) * radius;
    for (int j = winner + 1, k = winner - 1, m = 1; j < high || k > low; ++m) {
      // Falls off with the square of the distance m: at radius 32 the next neuron moves by
      // 1023/1024 of the rate, the one 31 away by 63/1024.
      const double a = rate * (radius_squared - double(m) * m) / radius_squared;
      if (j < high) move_towards(neurons_[j++], a, pixel);
      if (k > low) move_towards(neurons_[k--], a, pixel);
    }
  }

  // The winner by distance less bias, which keeps rarely winning neurons in play; every neuron's
  // frequency and bias follow the result.
  int contest(const double* pixel) {
    double best = 1e300, best_biased = 1e300;
    int best_index = 0, best_biased_index = 0;
    for (int i = 0; i < kNetSize; ++i) {
      const double* n = neurons_[i].c;
      const double distance = std::abs(n[0] - pixel[0]) + std::abs(n[1] - pixel[1]) +
                              std::abs(n[2] - pixel[2]) + std::abs(n[3] - pixel[3]);
      if (distance < best) best = distance, best_index = i;
      const double biased = distance - bias_[i];
      if (biased < best_biased) best_biased = biased, best_biased_index = i;
      frequency_[i] -= kBeta * frequency_[i];
      bias_[i] += kBetaGamma * frequency_[i];
    }
    // The neuron nearest by plain distance is charged for the win, even when bias made another the
    // winner that gets moved. Its lowered bias handicaps it in later contests, while the others
    // gain bias in proportion to their frequency.
    frequency_[best_index] += kBeta;
    bias_[best_index] -= kBetaGamma;
    return best_biased_index;
  }

  std::array<Neuron, kNetSize> neurons_;
  std::array<double, kNetSize> frequency_;
  std::array<double, kNetSize> bias_;
};

// At most 4 * 255 * 255 = 260100, well below the 1 << 30 that nearest() starts from.
int squared_distance(const Rgba& a, const Rgba& b) {
  int sum = 0;
  for (int c = 0; c < 4; ++c) sum += (int(a[c]) - b[c]) * (int(a[c]) - b[c]);
  return sum;
}

}  // namespace

NeuQuant::NeuQuant(std::span<const std::uint8_t> rgba, int sample_factor) {
  auto network = std::make_unique<Network>();
  network->learn(rgba, std::clamp(sample_factor, 1, 30));
  for (int i = 0; i < kColors; ++i) palette_[i] = network->color(i);
  std::stable_sort(palette_.begin(), palette_.end(),
                   [](const Rgba& a, const Rgba& b) { return a[1] < b[1]; });
  // `i` never goes back because the palette is sorted. Greens 10, 10, 40 give start 0 for 10, 2
  // for 11 to 40 and 3 for 41. A green above all entries gets kColors, which nearest() must not
  // use as an index.
  for (int g = 0, i = 0; g < 256; ++g) {
    while (i < kColors && palette_[i][1] < g) ++i;
    green_start_[g] = i;
  }
}

std::uint8_t NeuQuant::nearest(const Rgba& color) const {
  // Walk outwards from the entries of the same green; a direction ends once green alone is too far.
  int best = 0, best_distance = 1 << 30;
  for (int i = green_start_[color[1]]; i < kColors; ++i) {
    const int dg = palette_[i][1] - color[1];
    // The green difference squared is a lower bound on the full distance and only grows along the
    // walk, so no later entry can win. On equal distances the entry met first stays.
    if (dg * dg >= best_distance) break;
    const int d = squared_distance(palette_[i], color);
    if (d < best_distance) best_distance = d, best = i;
  }
  // Starting one below avoids visiting an entry twice, and turns a start of kColors into the last
  // valid index.
  for (int i = green_start_[color[1]] - 1; i >= 0; --i) {
    const int dg = color[1] - palette_[i][1];
    if (dg * dg >= best_distance) break;
    const int d = squared_distance(palette_[i], color);
    if (d < best_distance) best_distance = d, best = i;
  }
  return std::uint8_t(best);
}

}  // namespace lv_engine::encode
