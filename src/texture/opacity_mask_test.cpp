#include "texture/opacity_mask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "wad_builder.h"

namespace zov {
namespace {

using test::Bytes;
using test::Column;
using test::make_picture;
using test::put_i16;
using test::put_i32;

// The opacity of a picture as a plain byte grid of w × h (w and h its width and
// height taken as unsigned 16-bit), decoded exactly as the picture format reads:
// for each column, posts from its offset until a top row of 0xFF; a post of length n
// from top marks rows (top + k) mod 256 that are below h. A read outside the picture
// ends that column; the rows marked before it stay marked.
struct ReferenceMask {
    unsigned w = 0;
    unsigned h = 0;
    std::vector<std::uint8_t> bytes;
    bool damaged = false;

    bool has_see_through() const {
        for (std::uint8_t byte : bytes)
            if (byte == 0)
                return true;
        return false;
    }
};

ReferenceMask reference_mask(std::int16_t width, std::int16_t height, const Bytes& picture) {
    ReferenceMask mask;
    mask.w = static_cast<std::uint16_t>(width);
    mask.h = static_cast<std::uint16_t>(height);
    mask.bytes.assign(std::size_t{mask.w} * mask.h, 0);
    auto byte_at = [&](std::int64_t pos) -> std::optional<std::uint8_t> {
        if (pos < 0 || pos >= static_cast<std::int64_t>(picture.size()))
            return std::nullopt;
        return picture[static_cast<std::size_t>(pos)];
    };
    for (unsigned c = 0; c < mask.w; ++c) {
        const std::int64_t entry = 8 + 4 * std::int64_t{c};
        if (entry + 4 > static_cast<std::int64_t>(picture.size())) {
            mask.damaged = true;
            break;
        }
        std::uint32_t offset = 0;
        for (int i = 3; i >= 0; --i)
            offset = (offset << 8) | picture[static_cast<std::size_t>(entry + i)];
        std::int64_t pos = static_cast<std::int32_t>(offset);
        for (;;) {
            const auto top = byte_at(pos);
            if (top == 0xFF)
                break;
            const auto length = byte_at(pos + 1);
            if (!top || !length) {
                mask.damaged = true;
                break;
            }
            for (unsigned k = 0; k < *length; ++k) {
                const unsigned row = (*top + k) % 256;
                if (row < mask.h)
                    mask.bytes[std::size_t{row} * mask.w + c] = 1;
            }
            pos += *length + 4;
        }
    }
    return mask;
}

// The program's mask spread out into the same byte grid.
std::vector<std::uint8_t> as_grid(const PatchMask& mask, unsigned w, unsigned h) {
    std::vector<std::uint8_t> bytes(std::size_t{w} * h, 0);
    for (unsigned c = 0; c < w; ++c)
        for (const RowSpan& span : mask.column(c))
            for (unsigned row = span.begin; row < span.end && row < h; ++row)
                bytes[std::size_t{row} * w + c] = 1;
    return bytes;
}

// Spans within a column are non-empty, ascending and kept apart (adjacent ones merged),
// and lie within the rows that can be marked.
void expect_well_formed(const PatchMask& mask, unsigned w, unsigned h) {
    EXPECT_LE(mask.column_count(), w);
    for (std::size_t c = 0; c < mask.column_count(); ++c) {
        unsigned previous_end = 0;
        bool first = true;
        for (const RowSpan& span : mask.column(static_cast<std::int64_t>(c))) {
            EXPECT_LT(span.begin, span.end) << "column " << c;
            EXPECT_LE(span.end, std::min(h, 256u)) << "column " << c;
            if (!first) {
                EXPECT_LT(previous_end, span.begin) << "column " << c << " spans not merged";
            }
            previous_end = span.end;
            first = false;
        }
    }
}

struct Decoded {
    std::shared_ptr<const PatchMask> mask;
    PictureDamage damage;
};

Decoded decode(std::int16_t width, std::int16_t height, const Bytes& picture) {
    Decoded out;
    out.mask = build_opacity_mask(width, height, ByteReader(picture), out.damage);
    return out;
}

// The program must give what the byte grid gives: no mask exactly when no pixel is
// see-through, and otherwise the same pixels.
void expect_matches_reference(std::int16_t width, std::int16_t height, const Bytes& picture,
                              const std::string& what) {
    SCOPED_TRACE(what);
    const ReferenceMask want = reference_mask(width, height, picture);
    const Decoded got = decode(width, height, picture);
    ASSERT_EQ(got.mask != nullptr, want.has_see_through());
    if (got.mask) {
        expect_well_formed(*got.mask, want.w, want.h);
        EXPECT_TRUE(as_grid(*got.mask, want.w, want.h) == want.bytes);
    }
    if (want.w > 0 && want.h > 0) {
        EXPECT_EQ(!got.damage.cause.empty(), want.damaged) << got.damage.cause;
    }
}

// The spans of one column, for tables of expected results.
using Spans = std::vector<RowSpan>;

std::vector<Spans> spans_of(const PatchMask& mask, std::size_t width) {
    std::vector<Spans> out;
    for (std::size_t c = 0; c < width; ++c) {
        const auto column = mask.column(static_cast<std::int64_t>(c));
        out.emplace_back(column.begin(), column.end());
    }
    return out;
}

struct PictureCase {
    const char* what;
    std::int16_t width;
    std::int16_t height;
    std::vector<Column> columns;
    bool see_through;
    std::vector<Spans> spans; // per column, when see_through
};

TEST(OpacityMask, DecodesPostsIntoRowSpans) {
    const std::vector<PictureCase> cases = {
        {"every column covered top to bottom", 3, 5, {{{0, 5}}, {{0, 5}}, {{0, 5}}}, false, {}},
        {"two posts that meet cover the column", 1, 6, {{{0, 2}, {2, 4}}}, false, {}},
        // One post from row 0 and the end byte: the usual column of a wall.
        {"one post longer than the picture covers the column",
         2,
         5,
         {{{0, 7}}, {{0, 5}}},
         false,
         {}},
        {"one post a row short", 2, 5, {{{0, 4}}, {{0, 5}}}, true, {{{0, 4}}, {{0, 5}}}},
        {"one post from row 1", 2, 5, {{{0, 5}}, {{1, 4}}}, true, {{{0, 5}}, {{1, 5}}}},
        {"a whole post with another after it", 1, 5, {{{0, 5}, {2, 1}}}, false, {}},
        {"a whole post of height 255", 1, 255, {{{0, 255}}}, false, {}},
        {"posts out of order still cover the column", 1, 6, {{{3, 3}, {0, 3}}}, false, {}},
        {"overlapping posts", 1, 6, {{{0, 4}, {2, 4}}}, false, {}},
        {"one empty column", 2, 4, {{{0, 4}}, {}}, true, {{{0, 4}}, {}}},
        {"a one-pixel gap between two posts", 1, 5, {{{0, 2}, {3, 2}}}, true, {{{0, 2}, {3, 5}}}},
        {"posts out of order with a gap", 1, 8, {{{5, 3}, {0, 2}}}, true, {{{0, 2}, {5, 8}}}},
        {"a post of length 0 marks nothing", 1, 3, {{{0, 0}, {1, 2}}}, true, {{{1, 3}}}},
        {"250 + 10 wraps to rows 0-3 in height 256",
         1,
         256,
         {{{250, 10}}},
         true,
         {{{0, 4}, {250, 256}}}},
        {"120 + 20 in height 128 stops at the last row",
         1,
         128,
         {{{120, 20}}},
         true,
         {{{120, 128}}}},
        {"rows past height do not count as covering", 1, 4, {{{0, 2}, {4, 10}}}, true, {{{0, 2}}}},
        {"a wrap past height in a short picture", 1, 10, {{{250, 12}}}, true, {{{0, 6}}}},
        {"a post wrapping to row 0 completes height 256",
         1,
         256,
         {{{1, 255}, {254, 3}}},
         false,
         {}},
        {"height 300: rows 256 and up are never marked",
         1,
         300,
         {{{0, 200}, {200, 100}}},
         true,
         {{{0, 256}}}},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes picture = make_picture(c.width, c.height, c.columns);
        const Decoded got = decode(c.width, c.height, picture);
        EXPECT_TRUE(got.damage.cause.empty()) << got.damage.cause;
        ASSERT_EQ(got.mask != nullptr, c.see_through);
        if (got.mask) {
            EXPECT_EQ(spans_of(*got.mask, c.columns.size()), c.spans);
        }
        expect_matches_reference(c.width, c.height, picture, c.what);
    }
}

// The sweep of a texture skips the columns of a patch alike to the one it checked: the
// first unlike column counts spans and compares them, and the end of the decoded
// columns stops it.
TEST(OpacityMask, FindsTheNextUnlikeColumn) {
    const Column a{{0, 3}, {5, 3}};
    const Column same_count{{0, 3}, {4, 4}};
    const Column whole{{0, 8}};
    const Bytes picture = make_picture(7, 8, {a, a, same_count, whole, whole, a, {}});
    const Decoded got = decode(7, 8, picture);
    ASSERT_NE(got.mask, nullptr);
    ASSERT_EQ(got.mask->column_count(), 7u);
    const std::vector<std::pair<std::size_t, std::size_t>> asked = {{0, 2}, {1, 2}, {2, 3}, {3, 5},
                                                                    {4, 5}, {5, 6}, {6, 7}};
    for (const auto& [column, unlike] : asked)
        EXPECT_EQ(got.mask->next_unlike_column(column), unlike) << "column " << column;
}

// A mask of more spans than 16 bits count keeps its column ends in 32 bits: 600
// columns of 128 one-row posts, the last one post short.
TEST(OpacityMask, ManySpansKeepTheirColumnEnds) {
    Column comb;
    for (int row = 0; row < 256; row += 2)
        comb.push_back({static_cast<std::uint8_t>(row), 1});
    std::vector<Column> columns(600, comb);
    columns.back().pop_back();
    const Bytes picture = make_picture(600, 256, columns);
    expect_matches_reference(600, 256, picture, "600 combs");
    const Decoded got = decode(600, 256, picture);
    ASSERT_NE(got.mask, nullptr);
    EXPECT_EQ(got.mask->column(598).size(), 128u);
    EXPECT_EQ(got.mask->column(599).size(), 127u);
    EXPECT_EQ(got.mask->next_unlike_column(0), 599u);
    EXPECT_EQ(got.mask->next_unlike_column(599), 600u);
}

// Pictures decoded in turn into one arena: each one's spans are written where its mask
// keeps them, after the masks before it, which stay as they were; a picture that keeps
// no mask leaves its room to the next. A big one goes through the decoder's own memory.
TEST(OpacityMask, PicturesDecodedInTurnKeepTheirSpans) {
    const auto window = [](int width, int left, int right, std::uint8_t top) {
        std::vector<Column> columns;
        for (int x = 0; x < width; ++x)
            columns.push_back(x >= left && x < right
                                  ? Column{{0, top}, {static_cast<std::uint8_t>(top + 8), 16}}
                                  : Column{{0, 40}});
        return make_picture(static_cast<std::int16_t>(width), 40, columns);
    };
    const std::vector<std::pair<int, Bytes>> pictures = {
        {8, window(8, 2, 5, 10)}, {8, test::make_solid_picture(8, 40)}, {16, window(16, 0, 16, 3)},
        {8, window(8, 7, 8, 20)}, {2000, window(2000, 100, 1900, 12)},  {8, window(8, 1, 2, 1)}};
    MaskArena masks;
    PictureScratch scratch;
    std::vector<const PatchMask*> kept;
    for (const auto& [width, picture] : pictures) {
        PictureDamage damage;
        kept.push_back(build_opacity_mask(static_cast<std::int16_t>(width), 40, ByteReader(picture),
                                          damage, scratch, masks));
    }
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE("picture " + std::to_string(i));
        const auto& [width, picture] = pictures[i];
        const Decoded alone = decode(static_cast<std::int16_t>(width), 40, picture);
        ASSERT_EQ(kept[i] != nullptr, alone.mask != nullptr);
        if (kept[i] != nullptr) {
            EXPECT_EQ(kept[i]->column_count(), alone.mask->column_count());
            EXPECT_EQ(spans_of(*kept[i], static_cast<std::size_t>(width)),
                      spans_of(*alone.mask, static_cast<std::size_t>(width)));
        }
    }
}

TEST(OpacityMask, EmptyPicturesHaveNoMask) {
    // Width or height 0: no pixel at all, so none is see-through.
    EXPECT_EQ(decode(0, 10, make_picture(0, 10, {})).mask, nullptr);
    EXPECT_EQ(decode(3, 0, make_picture(3, 0, {{}, {}, {}})).mask, nullptr);
    // Even when the column table is missing altogether.
    EXPECT_EQ(decode(5, 0, Bytes(8, 0)).mask, nullptr);
}

TEST(OpacityMask, NegativeSizesAreTakenAsUnsigned) {
    // Height -1 is 65535 rows: a column can cover at most 256 of them.
    const Bytes tall = make_picture(1, -1, {{{0, 255}, {254, 2}}});
    const Decoded tall_mask = decode(1, -1, tall);
    ASSERT_NE(tall_mask.mask, nullptr);
    EXPECT_EQ(spans_of(*tall_mask.mask, 1), (std::vector<Spans>{{{0, 256}}}));
    expect_matches_reference(1, -1, tall, "height -1");

    // Width -32768 is 32768 columns; the table holds 2, so the picture is damaged and
    // the columns past the table have no opaque pixel.
    const Bytes wide = make_picture(-32768, 2, {{{0, 2}}, {{0, 2}}});
    const Decoded wide_mask = decode(-32768, 2, wide);
    ASSERT_NE(wide_mask.mask, nullptr);
    EXPECT_FALSE(wide_mask.damage.cause.empty());
    EXPECT_EQ(wide_mask.mask->column(0).size(), 1u);
    EXPECT_TRUE(wide_mask.mask->column(2).empty());
    expect_matches_reference(-32768, 2, wide, "width -32768");
}

// The picture of make_picture with its bytes changed by edit.
template <typename Edit> Bytes edited(Bytes picture, Edit edit) {
    edit(picture);
    return picture;
}

void set_i32(Bytes& bytes, std::size_t at, std::int32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
}

TEST(OpacityMask, DamagedPicturesEndTheColumnWhereTheDataEnds) {
    const Bytes solid = make_picture(2, 4, {{{0, 4}}, {{0, 4}}});
    struct Damaged {
        const char* what;
        Bytes picture;
        std::vector<Spans> spans; // what is left opaque
    };
    // Layout of solid: 8 header bytes, offsets 16 and 25, then per column
    // top 0, length 4, 1 byte, 4 pixels, 1 byte, 0xFF (9 bytes).
    const std::vector<Damaged> cases = {
        {"column table cut short", Bytes(solid.begin(), solid.begin() + 12), {{}, {}}},
        {"second column offset past the end",
         edited(solid, [](Bytes& b) { set_i32(b, 12, 4000); }),
         {{{0, 4}}, {}}},
        {"negative column offset",
         edited(solid, [](Bytes& b) { set_i32(b, 8, -20); }),
         {{}, {{0, 4}}}},
        // The last post's top and length are there: its rows count, though its
        // pixels and the end byte are missing.
        {"last post past the end", Bytes(solid.begin(), solid.end() - 5), {{{0, 4}}, {{0, 4}}}},
        {"end byte missing", Bytes(solid.begin(), solid.end() - 1), {{{0, 4}}, {{0, 4}}}},
        {"length byte missing", Bytes(solid.begin(), solid.end() - 8), {{{0, 4}}, {}}},
    };
    for (const Damaged& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded got = decode(2, 4, c.picture);
        EXPECT_FALSE(got.damage.cause.empty());
        bool covered = true;
        for (const Spans& spans : c.spans)
            covered = covered && spans == Spans{{0, 4}};
        ASSERT_EQ(got.mask != nullptr, !covered);
        if (got.mask) {
            EXPECT_EQ(spans_of(*got.mask, 2), c.spans);
        }
        expect_matches_reference(2, 4, c.picture, c.what);
    }
}

// A picture header and column table for the given offsets, followed by data.
Bytes raw_picture(std::int16_t width, std::int16_t height, const std::vector<std::int32_t>& offsets,
                  const Bytes& data) {
    Bytes out;
    put_i16(out, width);
    put_i16(out, height);
    put_i16(out, 0);
    put_i16(out, 0);
    for (std::int32_t offset : offsets)
        put_i32(out, offset);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

void put_post(Bytes& out, std::uint8_t top, std::uint8_t length) {
    out.push_back(top);
    out.push_back(length);
    out.push_back(0);
    out.insert(out.end(), length, 0);
    out.push_back(0);
}

TEST(OpacityMask, WholeColumnsAreKeptWhereTheColumnTableIsCutShort) {
    // 63 offsets, all 256, and the last of them is itself a post: top 0, length 1, a
    // pixel; then its pad byte and the end byte. The picture is 262 bytes long, too short
    // for a table of 100 columns, so its 63 whole columns go into a mask.
    const Bytes picture = raw_picture(100, 1, std::vector<std::int32_t>(63, 256), {0x00, 0xFF});
    ASSERT_EQ(picture.size(), 262u);
    const Decoded got = decode(100, 1, picture);
    EXPECT_EQ(got.damage.cause, "its column table is cut short at column 63");
    ASSERT_NE(got.mask, nullptr);
    std::vector<Spans> want(100);
    for (std::size_t c = 0; c < 63; ++c)
        want[c] = {{0, 1}};
    EXPECT_EQ(spans_of(*got.mask, 100), want);
    expect_matches_reference(100, 1, picture, "63 whole columns of 100");
}

// Columns that share post chains make a column-by-column walk repeat the same posts
// many times over; the program then decodes each position once. Both ways must give
// the byte grid's result.
TEST(OpacityMask, SharedPostChainsDecodeLikeSeparateOnes) {
    const int width = 300;
    const int table_end = 8 + 4 * width;

    // One chain of 400 short posts; every column points at its first byte.
    Bytes chain;
    for (int i = 0; i < 400; ++i)
        put_post(chain, static_cast<std::uint8_t>((i * 7) % 256), static_cast<std::uint8_t>(i % 3));
    Bytes terminated = chain;
    terminated.push_back(0xFF);
    const std::vector<std::int32_t> same(width, table_end);
    expect_matches_reference(width, 256, raw_picture(width, 256, same, terminated),
                             "all columns at the same byte");
    expect_matches_reference(width, 200, raw_picture(width, 200, same, chain),
                             "all columns at the same byte, chain cut short");

    // Column c starts at the c-th post of the chain: each column covers fewer rows.
    std::vector<std::int32_t> staggered;
    for (int i = 0, pos = table_end; i < width; ++i) {
        staggered.push_back(pos);
        pos += 4 + i % 3;
    }
    expect_matches_reference(width, 256, raw_picture(width, 256, staggered, terminated),
                             "columns at consecutive posts");

    // A post of length 255 covering every row, at the head of a long chain: the
    // columns that start on it have no gap, the others do.
    Bytes full;
    put_post(full, 0, 255);
    put_post(full, 255, 1);
    full.insert(full.end(), terminated.begin(), terminated.end());
    std::vector<std::int32_t> mixed;
    for (int i = 0; i < width; ++i)
        mixed.push_back(i % 2 == 0 ? table_end : table_end + 259 + 4 * (i % 50));
    expect_matches_reference(width, 256, raw_picture(width, 256, mixed, full),
                             "covering head and chain tails");

    // Every column shares two posts, the second wrapping past row 255: three spans a
    // column from two posts, so more spans than posts in all.
    Bytes wrapping;
    put_post(wrapping, 100, 5);
    put_post(wrapping, 200, 100);
    wrapping.push_back(0xFF);
    expect_matches_reference(width, 256, raw_picture(width, 256, same, wrapping),
                             "a shared chain ending in a wrapping post");
}

TEST(OpacityMask, ConvergingChainsDecodeLikeSeparateOnes) {
    // Posts of 10 bytes: top, length 6, an unread byte, then pixels whose first two
    // read as a post of length 3 that ends exactly where the next 10-byte post begins.
    // A column entering at a post's pixels therefore marks its own rows first, then
    // joins the chain of 10-byte posts.
    const int width = 256;
    const int table_end = 8 + 4 * width;
    const int posts = 500;
    Bytes data;
    for (int i = 0; i < posts; ++i) {
        const Bytes post = {static_cast<std::uint8_t>((i * 37) % 250),
                            6,
                            0,
                            static_cast<std::uint8_t>((i * 11 + 100) % 250),
                            3,
                            0,
                            0,
                            0,
                            0,
                            0};
        data.insert(data.end(), post.begin(), post.end());
    }
    data.push_back(0xFF);
    std::vector<std::int32_t> offsets;
    for (int c = 0; c < width; ++c)
        offsets.push_back(table_end + 10 * (c / 2) + (c % 2 == 0 ? 0 : 3));
    expect_matches_reference(width, 250, raw_picture(width, 250, offsets, data),
                             "columns entering one chain at different bytes");
}

// How the columns of a random picture find their posts.
enum class Layout {
    separate,    // each column its own chain
    shared_pool, // offsets anywhere in a pool of short chains
    long_pool,   // offsets anywhere in a pool that rarely ends a chain, so walks are long
                 // and overlap heavily
    walls,       // each column its own chain, most of them one post from row 0 about as
                 // long as the picture is tall, as in a wall
};

// Random posts: chains wrap, run past height and past the end, share tails and
// converge; some column tables and some pictures are cut short.
Bytes random_picture(std::mt19937& random, std::int16_t width, std::int16_t height, Layout layout) {
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const unsigned columns = std::min<unsigned>(static_cast<std::uint16_t>(width), 64);
    const unsigned table_columns = pick(0, 9) == 0 ? pick(0, columns) : columns;
    const int table_end = 8 + 4 * static_cast<int>(table_columns);
    const int end_one_in = layout == Layout::long_pool ? 40 : 16;
    Bytes data;
    std::vector<std::int32_t> offsets;
    auto add_wall_post = [&] {
        const int tall = std::clamp<int>(static_cast<std::uint16_t>(height), 1, 255);
        put_post(data, pick(0, 5) == 0 ? static_cast<std::uint8_t>(pick(0, 2)) : 0,
                 static_cast<std::uint8_t>(pick(tall - 1, 255)));
    };
    auto add_chain = [&] {
        if (layout == Layout::walls)
            add_wall_post();
        const int posts = layout == Layout::walls && pick(0, 3) != 0 ? 0 : pick(0, 5);
        for (int p = 0; p < posts; ++p)
            put_post(data, static_cast<std::uint8_t>(pick(0, 254)),
                     static_cast<std::uint8_t>(pick(0, 3) == 0 ? pick(0, 255) : pick(0, 12)));
        if (pick(1, end_one_in) != 1)
            data.push_back(0xFF);
    };
    if (layout == Layout::separate || layout == Layout::walls) {
        for (unsigned c = 0; c < table_columns; ++c) {
            offsets.push_back(table_end + static_cast<int>(data.size()));
            add_chain();
        }
    } else {
        const int chains = layout == Layout::long_pool ? 40 : 12;
        for (int i = 0; i < chains; ++i)
            add_chain();
        if (layout == Layout::long_pool)
            data.erase(std::remove(data.begin(), data.end() - 1, 0xFF), data.end() - 1);
        for (unsigned c = 0; c < table_columns; ++c)
            offsets.push_back(table_end + pick(-2, static_cast<int>(data.size()) + 2));
    }
    Bytes picture = raw_picture(width, height, offsets, data);
    if (pick(0, 7) == 0 && picture.size() > 0)
        picture.resize(static_cast<std::size_t>(pick(0, static_cast<int>(picture.size()))));
    return picture;
}

TEST(OpacityMask, RandomPicturesMatchTheByteGrid) {
    std::mt19937 random(20240611);
    const std::int16_t heights[] = {0, 1, 5, 16, 128, 200, 255, 256, 257, 300, -1, -200};
    const std::int16_t widths[] = {0, 1, 3, 17, 64, -3};
    const Layout layouts[] = {Layout::separate, Layout::shared_pool, Layout::long_pool,
                              Layout::walls};
    for (int i = 0; i < 4000; ++i) {
        const std::int16_t width = widths[random() % std::size(widths)];
        const std::int16_t height = heights[random() % std::size(heights)];
        // Width -3 is 65533 columns: keep the grid small by pairing it with a short height.
        const std::int16_t used_height =
            width < 0 ? static_cast<std::int16_t>(random() % 6) : height;
        const Layout layout = layouts[random() % std::size(layouts)];
        const Bytes picture = random_picture(random, width, used_height, layout);
        expect_matches_reference(width, used_height, picture,
                                 "random case " + std::to_string(i) + ", " + std::to_string(width) +
                                     " x " + std::to_string(used_height));
        if (HasFailure())
            return;
    }
}

} // namespace
} // namespace zov
