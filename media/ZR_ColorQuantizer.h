#pragma once

// Octree colour quantizer: at most 256 palette colours for 24-bit pixels and one index per
// pixel. Palette entries are 4 bytes, the pixel's components in reverse order and then 0, so
// red-green-blue pixels give blue, green, red, 0 (the form the BMP and PNG writers take).

#include <array>
#include <cstdint>
#include <memory>

struct ZR_OctreeNode {
    bool leaf = false;
    std::array<std::unique_ptr<ZR_OctreeNode>, 8> children;
    uint32_t pixelCount = 0;
    uint32_t sum1 = 0;
    uint32_t sum2 = 0;
    uint32_t sum3 = 0;
};

struct ZR_Palette {
    const unsigned char* entries = nullptr;
    int32_t count = 0;
};

class CZR_ColorQuantizer {
public:
    static constexpr int kMaxNodes = 0x10000;
    static constexpr int kMaxColors = 256;

    CZR_ColorQuantizer();
    ~CZR_ColorQuantizer();
    CZR_ColorQuantizer(const CZR_ColorQuantizer&) = delete;
    CZR_ColorQuantizer& operator=(const CZR_ColorQuantizer&) = delete;

    // Only the low 8 bits of each component count.
    void AddColor(unsigned c1, unsigned c2, unsigned c3);
    // One pruning pass: subtrees of at most `threshold` pixels fold into their parents.
    void Reduce(ZR_OctreeNode* node, unsigned threshold);
    // Prunes until at most `maxLeaves` leaves remain, or the whole tree is one leaf.
    void ReduceTo(int maxLeaves);
    // ReduceTo(maxEntries), then the palette; returns the entries written.
    int GetPalette(unsigned char* entries, int* counts, int maxEntries);
    int BuildPalette(const ZR_OctreeNode* node, unsigned char* entries, int* counts, int room);
    // Adds `from`'s counts to `node` and down its first existing children to a leaf.
    void AddToPath(ZR_OctreeNode* node, const ZR_OctreeNode* from);
    void DeleteNode(std::unique_ptr<ZR_OctreeNode>& node);

    std::unique_ptr<ZR_OctreeNode> root;
    int32_t nodeCount = 1;
    int32_t leafCount = 0;

private:
    // Lowest threshold that may still prune; pixel counts only grow, so lower ones are spent.
    unsigned limitThreshold = 1;
};

// New array (array delete) of width × height palette indices for 3-byte pixels; `palette`
// takes up to maxColors 4-byte entries and `colorCount` their number. Null (count 0) for
// negative sizes or maxColors outside 1..256.
unsigned char* ZR_QuantizeImage(const unsigned char* pixels, int width, int height, int maxColors,
                                unsigned char* palette, int* colorCount);
// The first of the nearest entries; components are clamped to 0..255. 0 for an empty palette.
unsigned char ZR_NearestPaletteIndex(const ZR_Palette* palette, int c1, int c2, int c3);
