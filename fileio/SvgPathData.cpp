/*
 * Parses SVG path data in one forward pass with a hand-written reader. run reads a moveto followed
 * by any number of commands, and repeats until no moveto can be read. It then accepts the text
 * only if nothing but blanks remains. Each command reads its argument groups through the shared
 * groups helper and forwards every group to the sink as soon as that group is complete. The reader
 * keeps the current point, the subpath start and the last cubic or quadratic control point, so
 * relative, shorthand and closing commands reach the sink as absolute ones.
 */
#include "fileio/SvgPathData.h"

#include "fileio/SvgValueParsers.h"

namespace {

using svgvalue::NumberForm;

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The reader keeps the current point, the start of the subpath and the last
// control points (for S and T), and turns every command into absolute ones.
class PathReader {
 public:
  PathReader(const std::string& text, SvgPathSink* sink)
      : p_(text.data()), end_(text.data() + text.size()), sink_(sink) {}

  // Each round needs a moveto; when none can be read, the position is restored, so a stray or
  // broken command is what leaves p_ short of end_. Text starting with anything but M or m gives
  // false, while blank text gives true.
  bool run() {
    for (;;) {
      const char* save = p_;
      if (!moveTo()) {
        p_ = save;
        break;
      }
      while (command()) {
      }
    }
    skip(&p_);
    return p_ == end_;
  }

 private:
  void skip(const char** q) const {
    while (*q < end_ && isBlank(**q)) ++*q;
  }
  // A letter out of `letters` after blanks; *absolute is true for capitals.
  bool letter(const char** q, char upper, bool* absolute) const {
    skip(q);
    if (*q >= end_) return false;
    const char c = **q;
    if (c != upper && c != char(upper - 'A' + 'a')) return false;
    *absolute = c == upper;
    ++*q;
    return true;
  }
  // A coordinate after blanks, after an optional comma (not for the first).
  bool coordinate(const char** q, bool afterComma, double* v) const {
    if (afterComma) {
      skip(q);
      // At most one comma is taken between arguments.
      if (*q < end_ && **q == ',') ++*q;
    }
    skip(q);
    return svgvalue::readNumber(q, end_, NumberForm::kPathData, v);
  }
  bool nonNegative(const char** q, bool afterComma, double* v) const {
    if (afterComma) {
      skip(q);
      if (*q < end_ && **q == ',') ++*q;
    }
    skip(q);
    // A leading sign is refused before readNumber sees it, so "+5" as well as "-5" is a fault for
    // a radius.
    if (*q < end_ && (**q == '+' || **q == '-')) return false;
    return svgvalue::readNumber(q, end_, NumberForm::kPathData, v);
  }
  bool flag(const char** q, bool* v) const {
    skip(q);
    // Each flag is exactly one character, so "10" reads as large arc 1 then sweep 0; a comma may
    // come before either flag.
    if (*q < end_ && **q == ',') ++*q;
    skip(q);
    if (*q >= end_ || (**q != '0' && **q != '1')) return false;
    *v = **q == '1';
    ++*q;
    return true;
  }
  // `count` coordinates with optional commas between them.
  bool coordinates(const char** q, int count, double* v) const {
    for (int i = 0; i < count; ++i) {
      if (!coordinate(q, i > 0, &v[i])) return false;
    }
    return true;
  }
  // One or more argument groups separated by optional commas; each group is
  // handed on as soon as it is whole.
  template <class Group>
  bool groups(const char** q, Group group) {
    // The first group is required. Later groups are tried on the copy r and committed to *q only
    // when whole, so a broken trailing group leaves *q after the last good group, with its leading
    // comma unread.
    if (!group(q)) return false;
    for (;;) {
      const char* r = *q;
      skip(&r);
      if (r < end_ && *r == ',') ++r;
      if (!group(&r)) break;
      *q = r;
    }
    return true;
  }

  bool moveTo() {
    const char* q = p_;
    bool absolute = true;
    double v[2];
    // With 'm' the pair is added to the current point, which after a z is the subpath start; at
    // the very start that point is (0,0), so a leading m acts as absolute.
    if (!letter(&q, 'M', &absolute) || !coordinates(&q, 2, v)) return false;
    if (absolute) {
      emitMove(v[0], v[1]);
    } else {
      currentX_ += v[0];
      currentY_ += v[1];
      emitMove(currentX_, currentY_);
    }
    // Further pairs are lines, relative after "m".
    const char* r = q;
    skip(&r);
    if (r < end_ && *r == ',') ++r;
    // Implicit pairs after the moveto are optional; when none parse, q stays right after the first
    // pair.
    if (lineGroups(&r, absolute)) q = r;
    p_ = q;
    return true;
  }

  bool lineGroups(const char** q, bool absolute) {
    return groups(q, [&](const char** r) {
      double v[2];
      if (!coordinates(r, 2, v)) return false;
      line(v[0], v[1], absolute);
      return true;
    });
  }

  bool command() {
    const char* q = p_;
    bool absolute = true;
    skip(&q);
    // closePath reaches the sink before the current point returns to the subpath start, and
    // plainCommand drops any remembered control point, so a following S or T starts from the
    // current point.
    if (q < end_ && (*q == 'Z' || *q == 'z')) {
      p_ = q + 1;
      sink_->closePath();
      plainCommand();
      currentX_ = startX_;
      currentY_ = startY_;
      return true;
    }
    bool ok = false;
    q = p_;
    if (letter(&q, 'L', &absolute)) {
      ok = lineGroups(&q, absolute);
    } else if (q = p_, letter(&q, 'H', &absolute)) {
      ok = groups(&q, [&](const char** r) {
        double v;
        if (!coordinate(r, false, &v)) return false;
        // Absolute H keeps the current y; relative H passes (v, 0), so line adds only to x.
        if (absolute) line(v, currentY_, true);
        else line(v, 0, false);
        return true;
      });
    } else if (q = p_, letter(&q, 'V', &absolute)) {
      ok = groups(&q, [&](const char** r) {
        double v;
        if (!coordinate(r, false, &v)) return false;
        if (absolute) line(currentX_, v, true);
        else line(0, v, false);
        return true;
      });
    } else if (q = p_, letter(&q, 'C', &absolute)) {
      ok = groups(&q, [&](const char** r) {
        double v[6];
        if (!coordinates(r, 6, v)) return false;
        cubic(v[0], v[1], v[2], v[3], v[4], v[5], absolute, true);
        return true;
      });
    } else if (q = p_, letter(&q, 'S', &absolute)) {
      ok = groups(&q, [&](const char** r) {
        double v[4];
        if (!coordinates(r, 4, v)) return false;
        // The first control point mirrors the last cubic's second one
        // through the current point, or is the current point.
        if (absolute) {
          // The reflection is current + (current - last second control point); e.g. with current
          // (10,0) and last control (8,2), the first control point is (12,-2).
          if (cubicValid_) {
            cubic(2 * currentX_ - cubicX_, 2 * currentY_ - cubicY_, v[0], v[1], v[2], v[3], true,
                  true);
          } else {
            cubic(currentX_, currentY_, v[0], v[1], v[2], v[3], true, true);
          }
        } else if (cubicValid_) {
          // The same reflection expressed as an offset, because cubic adds the current point to
          // every relative control point.
          cubic(currentX_ - cubicX_, currentY_ - cubicY_, v[0], v[1], v[2], v[3], false, true);
        } else {
          cubic(0, 0, v[0], v[1], v[2], v[3], false, true);
        }
        return true;
      });
    } else if (q = p_, letter(&q, 'Q', &absolute)) {
      ok = groups(&q, [&](const char** r) {
        double v[4];
        if (!coordinates(r, 4, v)) return false;
        quadratic(v[0], v[1], v[2], v[3], absolute);
        return true;
      });
    } else if (q = p_, letter(&q, 'T', &absolute)) {
      ok = groups(&q, [&](const char** r) {
        double v[2];
        if (!coordinates(r, 2, v)) return false;
        if (absolute) {
          if (quadraticValid_) {
            // T reflects the last quadratic control point in the same way as S does, and falls
            // back to the current point when the previous command was not a quadratic.
            quadratic(2 * currentX_ - quadraticX_, 2 * currentY_ - quadraticY_, v[0], v[1], true);
          } else {
            quadratic(currentX_, currentY_, v[0], v[1], true);
          }
        } else if (quadraticValid_) {
          quadratic(currentX_ - quadraticX_, currentY_ - quadraticY_, v[0], v[1], false);
        } else {
          quadratic(0, 0, v[0], v[1], false);
        }
        return true;
      });
    } else if (q = p_, letter(&q, 'A', &absolute)) {
      ok = groups(&q, [&](const char** r) {
        double rx, ry, rotation, x, y;
        bool large, sweep;
        if (!nonNegative(r, false, &rx) || !nonNegative(r, true, &ry) ||
            !coordinate(r, true, &rotation) || !flag(r, &large) || !flag(r, &sweep) ||
            !coordinate(r, true, &x) || !coordinate(r, true, &y)) {
          return false;
        }
        // Only the end point is made absolute; radii, rotation and flags go to the sink as read.
        if (!absolute) {
          x += currentX_;
          y += currentY_;
        }
        sink_->arcTo(rx, ry, rotation, large, sweep, x, y);
        // An arc counts as a plain command, so an S or T after it reflects nothing.
        plainCommand();
        currentX_ = x;
        currentY_ = y;
        return true;
      });
    }
    // A letter without a valid first group fails the whole command, and p_ stays before the
    // letter.
    if (!ok) return false;
    p_ = q;
    return true;
  }

  void emitMove(double x, double y) {
    sink_->moveTo(x, y);
    plainCommand();
    // Every moveto also sets the subpath start that Z returns to.
    currentX_ = startX_ = x;
    currentY_ = startY_ = y;
  }
  void line(double x, double y, bool absolute) {
    if (absolute) {
      currentX_ = x;
      currentY_ = y;
    } else {
      currentX_ += x;
      currentY_ += y;
    }
    sink_->lineTo(currentX_, currentY_);
    plainCommand();
  }
  void cubic(double x1, double y1, double x2, double y2, double x, double y, bool absolute,
             bool remember) {
    // All three points are offset from the same current point, read before it moves to the end
    // point.
    if (!absolute) {
      x += currentX_;
      y += currentY_;
      x1 += currentX_;
      y1 += currentY_;
      x2 += currentX_;
      y2 += currentY_;
    }
    currentX_ = x;
    currentY_ = y;
    sink_->cubicTo(x1, y1, x2, y2, x, y);
    // Only C and S pass remember. Quadratics pass false, so their cubic's second control point
    // never becomes the source for an S reflection; they record their own control point instead.
    if (remember) {
      cubicX_ = x2;
      cubicY_ = y2;
      cubicValid_ = true;
      quadraticValid_ = false;
    }
  }
  // The quadratic from the current point through (x1, y1) to (x, y) is the
  // cubic with control points current + 2/3 (c - current) and
  // end + 2/3 (c - end), written as current/3 + 2c/3 and end/3 + 2c/3.
  void quadratic(double x1, double y1, double x, double y, bool absolute) {
    // From (0,0) through (3,3) to (6,0), xk and yk are 2, giving control points (2,2) and (6/3+2,
    // 0/3+2) = (4,2).
    const double k1 = 1. / 3.;
    const double k2 = 2. / 3.;
    const double xk = k2 * x1;
    const double yk = k2 * y1;
    if (absolute) {
      cubic(currentX_ * k1 + xk, currentY_ * k1 + yk, x * k1 + xk, y * k1 + yk, x, y, true, false);
      quadraticX_ = x1;
      quadraticY_ = y1;
    } else {
      const double absoluteX1 = x1 + currentX_;
      const double absoluteY1 = y1 + currentY_;
      // The current point's share is zero in relative terms, so xk, yk and x/3+xk, y/3+yk are
      // already offsets that cubic makes absolute; the control point is kept absolute for T.
      cubic(xk, yk, x * k1 + xk, y * k1 + yk, x, y, false, false);
      quadraticX_ = absoluteX1;
      quadraticY_ = absoluteY1;
    }
    quadraticValid_ = true;
    cubicValid_ = false;
  }
  // Any command but a curve ends the reflection of control points.
  void plainCommand() {
    cubicValid_ = false;
    quadraticValid_ = false;
  }

  const char* p_;
  const char* const end_;
  SvgPathSink* sink_;
  double currentX_ = 0.0, currentY_ = 0.0;
  double startX_ = 0.0, startY_ = 0.0;
  // At most one of the two flags is set: cubic with remember clears quadraticValid_, quadratic
  // clears cubicValid_, and plainCommand clears both.
  bool cubicValid_ = false, quadraticValid_ = false;
  double cubicX_ = 0.0, cubicY_ = 0.0, quadraticX_ = 0.0, quadraticY_ = 0.0;
};

}  // namespace

// The reader keeps pointers into text, and the sink receives every command during this call.
bool parseSvgPathData(const std::string& text, SvgPathSink* sink) {
  PathReader reader(text, sink);
  return reader.run();
}
