#pragma once

#include <cstdint>

#include "effects/EffectMath.h"
#include "effects/ImageEffect.h"
#include "std_core/LxParameter.h"

// The particles' random chain. Each draw takes k = seed x 2939 + prev in
// wrapping 32-bit arithmetic, prev being the state times 2^31 truncated; the
// value is the shared 31-bit hash of k and the state becomes value x 2^-31, a
// float, so the value is carried with float precision. Scaling by a power of
// two is exact, so prev is simply the value rounded to float; the largest
// values round to 2^31 (a state of exactly 1.0), which still fits 32 bits
// unsigned. The draws are one serial chain, so its latency is the cost of a
// particle that is not drawn: prev is kept as an integer between draws.
class ParticleRandomChain {
 public:
  ParticleRandomChain(int32_t seed, float state)
      : seedTerm_(static_cast<uint32_t>(seed) * 2939u),
        prev_(state >= 0.0f && state <= 1.0f
                  ? static_cast<uint32_t>(static_cast<int64_t>(double(state) * 2147483648.0))
                  : 0u) {}

  uint32_t draw() {
    value_ = qb::hash31(seedTerm_ + prev_);
    prev_ = static_cast<uint32_t>(static_cast<int64_t>(static_cast<float>(value_)));
    return value_;
  }
  // The state after the last draw, u in 0..1.
  float state() const { return qb::hashUnit(value_); }
  float drawUnit() {
    draw();
    return state();
  }
  // An angle in degrees: value x 360 / 2^31.
  static float angleOf(uint32_t value) {
    return static_cast<float>(value) * 360.0f / 2147483648.0f;
  }
  float drawAngle() { return angleOf(draw()); }

 private:
  uint32_t seedTerm_;
  uint32_t prev_;
  uint32_t value_ = 0;
};

// The layer effect "Particles" (type id 17, version 1): the layer's visible
// content is cut out of the image and drawn again as many particles, each
// moved, turned, scaled, faded and flickered in closed form from the settings,
// a seed and the frame's time in seconds. Nothing carries over between frames,
// so any frame renders alone, in any order, to the same picture.
//
// Its settings are plain fields, not keyframed parameters: the keyframes only
// switch it on and off. The effects panel and the document files read and
// write the fields directly, each stored under its own name ("pNumParticles"
// and so on); randomState, drawBatchSize, clipColumns, vectorRows and
// lastCounts are not stored.
class ImageEffectParticles : public ImageEffect {
 public:
  static constexpr int kTypeId = 17;

  // Emitter types (pParticleType).
  static constexpr uint32_t kField = 0;   // a jittered grid that wraps around
  static constexpr uint32_t kStream = 1;  // particles emitted over time
  static constexpr uint32_t kBurst = 2;   // all at once from the content's place

  // Particles handled by one application at most. Counts come from documents
  // unchecked, and a Stream's count grows with time; a stream of 100 per
  // second takes 2.8 hours to reach this.
  static constexpr int64_t kMaxParticles = 1000000;

  int32_t pNumParticles = 20;  // Field, Burst: the count; Stream: per second
  float pLifetime = 0.0f;      // seconds a Stream or Burst particle lives; 0 = forever
  float pStartTime = 0.0f;     // seconds
  // Stream: spread of the emission times; Burst: radius of the emission area
  // as a fraction of the image's larger side; Field: 1 minus it scales the
  // random displacement from the grid points.
  float pEmitterRandomness = 0.0f;
  int32_t pRandomSeed = 0;
  Point2DValData pDirection{0.0f, 1.0f};  // direction of motion, y up
  float pDirectionRange = 0.0f;           // degrees, full width
  float pSpeed = 0.0f;                    // pixels per second
  float pSpeedRange = 0.0f;
  float pScaleStartRange = 0.0f;          // full width around 1
  float pScaleSpeed = 0.0f;               // per second
  float pScaleSpeedRange = 0.0f;
  float pRotationStartRange = 0.0f;       // degrees, full width around 0
  float pRotationSpeed = 0.0f;            // degrees per second
  float pRotationSpeedRange = 0.0f;
  float pWobbleWidth = 0.0f;              // pixels
  float pWobbleSpeed = 0.0f;              // tenths of a cycle per second
  float pWobbleRandomness = 0.0f;
  float pFlickerOnTime = 0.0f;            // seconds
  float pFlickerOffTime = 0.0f;           // seconds
  float pFlickerRandomness = 0.0f;        // fraction of the flicker period
  float pOpacitySpeed = 0.0f;             // per second, after the delay
  float pOpacityStartAmt = 1.0f;
  float pOpacityStartAmtRange = 0.0f;
  float pOpacityDelayTime = 0.0f;         // seconds of age
  float pOpacityDelayRange = 0.0f;
  float randomState = 0.0f;               // the random chain between draws, 0..1
  uint32_t pParticleType = kField;

  // Particles whose transforms are worked out, in order, before one
  // row-parallel pass draws them; 1 draws particle by particle. Any value
  // gives the same pixels.
  int32_t drawBatchSize = 4096;
  // Each row of a particle skips the columns that certainly map outside the
  // sprite rather than mapping them back one by one; the pixels are the same.
  bool clipColumns = true;
  // 8-bit RGBA rows map eight pixels at a time where the processor has the
  // vector instructions for it; the pixels are the same.
  bool vectorRows = true;

  // What the last application did.
  struct Counts {
    int64_t processed = 0;      // particles simulated
    int64_t drawn = 0;          // alive, shown, and covering at least one pixel
    int64_t pixelsVisited = 0;  // destination pixels mapped back into the sprite
  };
  Counts lastCounts;

  explicit ImageEffectParticles(bool enabled);
  ~ImageEffectParticles() override;

  const char* getName() const override;
  int getTypeId() const override;
  void applyEffectInternal(IntImage* image, const EffectApplyParameters* params) override;
  ImageEffect* createNew() const override;
  void copySettings(const ImageEffect& from) override;

  // One draw of the random chain (see ParticleRandomChain), from and into
  // randomState.
  uint32_t drawRandom() {
    ParticleRandomChain chain(pRandomSeed, randomState);
    const uint32_t value = chain.draw();
    randomState = chain.state();
    return value;
  }
  // The state as u in 0..1 after one draw.
  float drawUnit() {
    drawRandom();
    return randomState;
  }
  // An angle in degrees from one draw.
  float drawAngle() { return ParticleRandomChain::angleOf(drawRandom()); }
  // The reset at the start of every application: one draw from prev 0.
  void resetRandom() {
    randomState = 0.0f;
    drawRandom();
  }
};
