/*
 * Builds an octree of colours, picks a palette of at most a requested size from it, and maps
 * pixels to that palette. AddColor walks one path down from the root, choosing each child from one
 * bit of each component, high bit first. It adds the colour to the count and sums of every node it
 * passes, so a node's totals already cover the colours added beneath it. When there are too many
 * nodes, or when GetPalette asks for fewer leaves, Reduce prunes thinly used leaves and folds
 * subtrees into leaves. BuildPalette then turns each leaf into the rounded mean of its colours,
 * and ZR_QuantizeImage gives each pixel the nearest entry.
 */
#include "media/ZR_ColorQuantizer.h"

#include <algorithm>

namespace {

// Pruning at the node limit goes on down to this mark, so that a full-tree pass happens once
// per many added colours instead of once per colour.
constexpr int kNodeLowMark = CZR_ColorQuantizer::kMaxNodes - CZR_ColorQuantizer::kMaxNodes / 4;

void AddCounts(ZR_OctreeNode& node, const ZR_OctreeNode& from) {
    node.pixelCount += from.pixelCount;
    node.sum1 += from.sum1;
    node.sum2 += from.sum2;
    node.sum3 += from.sum3;
}

ZR_OctreeNode* FirstChild(const ZR_OctreeNode& node) {
    for (const auto& child : node.children) {
        if (child) {
            return child.get();
        }
    }
    return nullptr;
}

} // namespace

CZR_ColorQuantizer::CZR_ColorQuantizer() : root(std::make_unique<ZR_OctreeNode>()) {}

CZR_ColorQuantizer::~CZR_ColorQuantizer() = default;

void CZR_ColorQuantizer::AddColor(unsigned c1, unsigned c2, unsigned c3) {
    c1 &= 0xFF;
    c2 &= 0xFF;
    c3 &= 0xFF;
    ZR_OctreeNode* node = root.get();
    for (unsigned mask = 0x80; mask != 0; mask >>= 1) {
        node->pixelCount += 1;
        node->sum1 += c1;
        node->sum2 += c2;
        node->sum3 += c3;
        if (node->leaf) {
            break;
        }
        // Each component contributes one bit. For example, with c1 0x80, c2 0x00 and c3 0xFF, mask
        // 0x80 gives slot 4 + 0 + 1 = 5.
        const int slot = (c1 & mask ? 4 : 0) + (c2 & mask ? 2 : 0) + (c3 & mask ? 1 : 0);
        auto& child = node->children[slot];
        if (!child) {
            child = std::make_unique<ZR_OctreeNode>();
            // Leaves sit at depth seven, so the lowest bit of each component is never used.
            // Colours 10 20 30 and 11 21 31 (hex) share a leaf.
            child->leaf = mask == 2;
            // The root is not counted, since the constructor creates it without touching
            // nodeCount.
            nodeCount += 1;
            leafCount += child->leaf ? 1 : 0;
        }
        node = child.get();
    }
    if (nodeCount <= kMaxNodes) {
        return;
    }
    // Passes repeat until the node count reaches the low mark or the whole tree has collapsed into
    // the root. limitThreshold is kept between calls and rises after each pass that was not
    // enough, so later prunes start from the higher value.
    while (nodeCount > kNodeLowMark && !root->leaf) {
        Reduce(root.get(), limitThreshold);
        if (nodeCount > kNodeLowMark) {
            limitThreshold += 1;
        }
    }
}

void CZR_ColorQuantizer::Reduce(ZR_OctreeNode* node, unsigned threshold) {
    if (!node || node->leaf) {
        return;
    }
    bool allLeaves = true;
    // Children are reduced first, so that collapses can cascade upward within a single pass.
    for (auto& child : node->children) {
        if (child && !child->leaf) {
            Reduce(child.get(), threshold);
            allLeaves = allLeaves && child->leaf;
        }
    }
    // The node's own count and sums already include its children's pixels, so it can become a leaf
    // without any recomputation.
    if (allLeaves && node->pixelCount <= threshold) {
        for (auto& child : node->children) {
            if (child) {
                DeleteNode(child);
            }
        }
        node->leaf = true;
        leafCount += 1;
        return;
    }
    for (auto& child : node->children) {
        if (!child || !child->leaf || child->pixelCount > threshold) {
            continue;
        }
        // The deleted leaf's counts are moved onto the first remaining sibling and the first-child
        // chain below it, so its pixels still weigh in some leaf's mean.
        ZR_OctreeNode removed;
        AddCounts(removed, *child);
        DeleteNode(child);
        if (ZR_OctreeNode* first = FirstChild(*node)) {
            AddToPath(first, &removed);
        }
    }
}

void CZR_ColorQuantizer::ReduceTo(int maxLeaves) {
    // Once the root is a leaf nothing more can be pruned, whatever maxLeaves asks.
    for (unsigned threshold = 1; leafCount > maxLeaves && !root->leaf; ++threshold) {
        Reduce(root.get(), threshold);
    }
}

int CZR_ColorQuantizer::GetPalette(unsigned char* entries, int* counts, int maxEntries) {
    ReduceTo(maxEntries);
    return BuildPalette(root.get(), entries, counts, maxEntries);
}

int CZR_ColorQuantizer::BuildPalette(const ZR_OctreeNode* node, unsigned char* entries, int* counts,
                                     int room) {
    if (!node || room <= 0) {
        return 0;
    }
    if (node->leaf) {
        const uint32_t n = node->pixelCount;
        counts[0] = int(n);
        // Rounded mean: with n = 3 and sum1 = 10 + 11 + 13 = 34, the result is (1 + 34) / 3 = 11.
        entries[0] = n ? uint8_t((n / 2 + node->sum1) / n) : 0;
        entries[1] = n ? uint8_t((n / 2 + node->sum2) / n) : 0;
        entries[2] = n ? uint8_t((n / 2 + node->sum3) / n) : 0;
        entries[3] = 0;
        return 1;
    }
    int written = 0;
    for (const auto& child : node->children) {
        if (child) {
            written +=
                BuildPalette(child.get(), entries + 4 * written, counts + written, room - written);
        }
    }
    return written;
}

void CZR_ColorQuantizer::AddToPath(ZR_OctreeNode* node, const ZR_OctreeNode* from) {
    // Every node from the start down the first-child chain gets the counts, the final leaf
    // included.
    for (; node; node = node->leaf ? nullptr : FirstChild(*node)) {
        AddCounts(*node, *from);
    }
}

void CZR_ColorQuantizer::DeleteNode(std::unique_ptr<ZR_OctreeNode>& node) {
    if (!node) {
        return;
    }
    // Post-order deletion, so that nodeCount and leafCount drop once for each node freed.
    for (auto& child : node->children) {
        DeleteNode(child);
    }
    nodeCount -= 1;
    leafCount -= node->leaf ? 1 : 0;
    node.reset();
}

unsigned char* ZR_QuantizeImage(const unsigned char* pixels, int width, int height, int maxColors,
                                unsigned char* palette, int* colorCount) {
    *colorCount = 0;
    if (width < 0 || height < 0 || maxColors < 1 || maxColors > CZR_ColorQuantizer::kMaxColors) {
        return nullptr;
    }
    const size_t count = size_t(width) * size_t(height);
    CZR_ColorQuantizer quantizer;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* p = pixels + 3 * i;
        // The third byte is passed first, so palette entry i holds the means of the third, second
        // and first bytes, followed by 0. For red, green, blue pixels this is the blue, green,
        // red, 0 palette layout that ZR_SaveBmp takes.
        quantizer.AddColor(p[2], p[1], p[0]);
    }
    int counts[CZR_ColorQuantizer::kMaxColors] = {};
    *colorCount = count ? quantizer.GetPalette(palette, counts, maxColors) : 0;
    const ZR_Palette table{palette, *colorCount};
    auto* indices = new unsigned char[count];
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* p = pixels + 3 * i;
        indices[i] = ZR_NearestPaletteIndex(&table, p[2], p[1], p[0]);
    }
    return indices;
}

unsigned char ZR_NearestPaletteIndex(const ZR_Palette* palette, int c1, int c2, int c3) {
    c1 = std::clamp(c1, 0, 255);
    c2 = std::clamp(c2, 0, 255);
    c3 = std::clamp(c3, 0, 255);
    int best = 0x7FFFFFFF;
    unsigned char index = 0;
    // Squared distance, where a partial sum already above the best moves on to the next entry. On
    // a tie the lower index wins, and an empty palette gives index 0.
    for (int i = 0; i < palette->count; ++i) {
        const unsigned char* e = palette->entries + 4 * i;
        int d = (c1 - e[0]) * (c1 - e[0]);
        if (d > best) {
            continue;
        }
        d += (c2 - e[1]) * (c2 - e[1]);
        if (d > best) {
            continue;
        }
        d += (c3 - e[2]) * (c3 - e[2]);
        if (d < best) {
            best = d;
            index = uint8_t(i);
        }
    }
    return index;
}
