// What the tests of the animation writer and of the runs share.
#pragma once

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace k729::panel::testing {

// Reads four bytes as one unsigned number, most significant byte first, the order PNG uses for
// lengths, fields and CRCs; p must have four readable bytes.
inline std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

// An animated PNG read back independently of the writer: its chunks checked
// (CRCs, order, sequence numbers) and its frames decoded and composed.
struct Animation {
    int width = 0, height = 0;
    // The frame count the acTL chunk announces, checked against the fcTL chunks actually found.
    std::uint32_t declaredFrames = 0;
    struct Frame {
        // A frame's rectangle on the canvas (offset x, y, size w by h) and its delay, taken from
        // an fcTL chunk.
        std::uint32_t x, y, w, h, delayMs;
        std::uint8_t dispose, blend;
        // IDAT or fdAT bodies appended in file order (fdAT without its leading sequence number),
        // so the frame inflates as one stream.
        std::vector<std::uint8_t> data; // zlib stream
    };
    std::vector<Frame> frames;
};

// The gtest ASSERT macros return from this void function at the first fatal failure, so a may be
// left partly filled.
inline void readAnimation(const std::vector<std::uint8_t>& file, Animation& a) {
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ASSERT_GE(file.size(), 8u);
    ASSERT_EQ(std::memcmp(file.data(), kSignature, 8), 0);
    std::size_t at = 8;
    std::uint32_t expectedSequence = 0;
    bool sawIdat = false, sawEnd = false;
    std::vector<std::string> order;
    while (at < file.size()) {
        // Each chunk is a 4-byte length, a 4-byte type, the body and a 4-byte CRC: 12 bytes
        // besides the body.
        ASSERT_LE(at + 12, file.size());
        const std::uint32_t length = be32(&file[at]);
        // Written as a subtraction so that a huge length cannot wrap at + 12 + length; the check
        // above keeps the subtraction from going below zero.
        ASSERT_LE(length, file.size() - at - 12);
        const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
        const std::uint8_t* body = &file[at + 8];
        // The CRC covers the type and the body but not the length, hence the start at at + 4.
        EXPECT_EQ(crc32(0L, &file[at + 4], length + 4), be32(body + length)) << type << " CRC";
        order.push_back(type);
        if (type == "IHDR") {
            ASSERT_EQ(length, 13u);
            a.width = static_cast<int>(be32(body));
            a.height = static_cast<int>(be32(body + 4));
            EXPECT_EQ(body[8], 8) << "bit depth";
            // Colour type 2 is truecolour with no alpha channel.
            EXPECT_EQ(body[9], 2) << "RGB: the panel is opaque";
            EXPECT_EQ(body[12], 0) << "not interlaced";
        } else if (type == "acTL") {
            ASSERT_EQ(length, 8u);
            a.declaredFrames = be32(body);
        } else if (type == "fcTL") {
            ASSERT_EQ(length, 26u);
            // fcTL and fdAT share one counter from 0 and IDAT takes none: fcTL 0, IDAT, fcTL 1,
            // fdAT 2, fcTL 3, and so on.
            EXPECT_EQ(be32(body), expectedSequence++) << "fcTL sequence";
            // sequence, width, height, x, y, delay num and den, dispose, blend
            Animation::Frame f{be32(body + 12),
                               be32(body + 16),
                               be32(body + 4),
                               be32(body + 8),
                               0,
                               body[24],
                               body[25],
                               {}};
            // The delay is num/den seconds; den must be 1000, so num is in milliseconds (100/1000
            // is 100 ms).
            const std::uint32_t num = (body[20] << 8) | body[21], den = (body[22] << 8) | body[23];
            ASSERT_EQ(den, 1000u);
            f.delayMs = num;
            EXPECT_LE(f.x + f.w, static_cast<std::uint32_t>(a.width));
            EXPECT_LE(f.y + f.h, static_cast<std::uint32_t>(a.height));
            a.frames.push_back(f);
        } else if (type == "IDAT") {
            // The default image's data may come only after the first fcTL and before the second.
            ASSERT_EQ(a.frames.size(), 1u) << "IDAT belongs to the first frame";
            sawIdat = true;
            a.frames.back().data.insert(a.frames.back().data.end(), body, body + length);
        } else if (type == "fdAT") {
            ASSERT_GE(length, 4u);
            EXPECT_EQ(be32(body), expectedSequence++) << "fdAT sequence";
            // An fdAT needs a frame that is not the first, so at least two fcTL chunks.
            ASSERT_GE(a.frames.size(), 2u);
            a.frames.back().data.insert(a.frames.back().data.end(), body + 4, body + length);
        } else if (type == "IEND") {
            sawEnd = true;
        }
        at += 12 + length;
    }
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(order[0], "IHDR");
    EXPECT_EQ(order[1], "acTL");
    EXPECT_EQ(order[2], "fcTL") << "the first frame is the default image";
    EXPECT_EQ(order.back(), "IEND");
    EXPECT_TRUE(sawIdat && sawEnd);
    EXPECT_EQ(a.declaredFrames, a.frames.size());
    ASSERT_FALSE(a.frames.empty());
    const Animation::Frame& first = a.frames.front();
    // The first frame, being the default image, must cover the whole canvas from (0, 0).
    EXPECT_EQ(std::make_tuple(first.x, first.y, first.w, first.h),
              std::make_tuple(0u, 0u, std::uint32_t(a.width), std::uint32_t(a.height)));
}

// RGB rows of a frame's zlib stream, unfiltered.
inline std::vector<std::uint8_t> decodeRows(const Animation::Frame& f) {
    // Three bytes a pixel; each inflated row starts with one filter byte, so a 4-pixel row is 13
    // bytes.
    const std::size_t row = f.w * 3;
    std::vector<std::uint8_t> raw((row + 1) * f.h);
    uLongf size = static_cast<uLongf>(raw.size());
    EXPECT_EQ(uncompress(raw.data(), &size, f.data.data(), static_cast<uLong>(f.data.size())),
              Z_OK);
    // The stream must fill raw exactly; a short stream still gives Z_OK but fails here.
    EXPECT_EQ(size, raw.size());
    std::vector<std::uint8_t> out(row * f.h);
    for (std::size_t y = 0; y < f.h; ++y) {
        const std::uint8_t filter = raw[y * (row + 1)];
        const std::uint8_t* in = &raw[y * (row + 1) + 1];
        std::uint8_t* line = &out[y * row];
        const std::uint8_t* up = y ? &out[(y - 1) * row] : nullptr;
        for (std::size_t i = 0; i < row; ++i) {
            // a is the same channel one pixel left, b the byte above, c above-left; outside the
            // image each is 0.
            const int a = i >= 3 ? line[i - 3] : 0, b = up ? up[i] : 0,
                      c = (up && i >= 3) ? up[i - 3] : 0;
            int predicted = 0;
            switch (filter) {
            case 1:
                predicted = a;
                break;
            case 2:
                predicted = b;
                break;
            case 3:
                // Both are non-negative, so integer division floors: a 7, b 4 predicts 5.
                predicted = (a + b) / 2;
                break;
            case 4: {
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
                          pc = std::abs(p - c);
                // Of a, b and c the one nearest a + b - c; ties go to a, then b.
                predicted = (pa <= pb && pa <= pc) ? a : pb <= pc ? b : c;
                break;
            }
            default:
                EXPECT_EQ(filter, 0);
                break;
            }
            // The cast wraps the sum modulo 256: 200 + 100 gives 44.
            line[i] = static_cast<std::uint8_t>(in[i] + predicted);
        }
    }
    return out;
}

} // namespace k729::panel::testing
