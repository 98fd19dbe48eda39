#pragma once

// A small BMP module of free functions: uncompressed 8- and 24-bit files read into separate
// red, green and blue planes and written from them, with every problem reported as lines on
// standard output. Functions answering bool answer true for an error. Multi-byte header fields
// follow the process-wide byte-swap flag (true, the start value: little-endian, the BMP order).
//
// Reading honours the data offset (so larger headers and palettes are skipped), refuses
// compressed files and sizes beyond the media limits, and on failure frees what it handed out.

#include <cstdint>
#include <iosfwd>

bool bmp_swap_flag_get();
void bmp_swap_flag_set(bool swap);

bool bmp_read_u16(std::istream& in, uint16_t* value);
bool bmp_read_u32(std::istream& in, uint32_t* value);
bool bmp_read_s32(std::istream& in, int32_t* value);
void bmp_write_u16(std::ostream& out, uint16_t value);
void bmp_write_u32(std::ostream& out, uint32_t value);
void bmp_write_s32(std::ostream& out, int32_t value);

// The type comes back in file byte order ('B' in the high byte).
bool bmp_header1_read(std::istream& in, uint16_t* type, uint32_t* size, uint16_t* reserved1,
                      uint16_t* reserved2, uint32_t* offset);
bool bmp_header2_read(std::istream& in, uint32_t* headerSize, int32_t* width, int32_t* height,
                      uint16_t* planes, uint16_t* bitsPerPixel, uint32_t* compression,
                      uint32_t* imageSize, uint32_t* horizontalResolution,
                      uint32_t* verticalResolution, uint32_t* coloursUsed,
                      uint32_t* coloursImportant);
bool bmp_palette_read(std::istream& in, uint32_t count, unsigned char* blue, unsigned char* green,
                      unsigned char* red, unsigned char* alpha);
bool bmp_08_data_read(std::istream& in, int32_t width, int32_t height, unsigned char* plane);
bool bmp_24_data_read(std::istream& in, int32_t width, int32_t height, unsigned char* red,
                      unsigned char* green, unsigned char* blue);

// On success three new arrays (array delete) of width x |height| bytes in file row order; for
// 8-bit files the three pointers are one array of palette indices.
bool bmp_read(const char* path, int32_t* width, int32_t* height, unsigned char** red,
              unsigned char** green, unsigned char** blue);
bool bmp_read_and_release(const char* path);

bool bmp_24_write(const char* path, int32_t width, int32_t height, const unsigned char* red,
                  const unsigned char* green, const unsigned char* blue);
// With a grey palette of 256 entries, so the file is complete.
bool bmp_08_write(const char* path, int32_t width, int32_t height, const unsigned char* indices);

bool bmp_print_file(const char* path);
void bmp_print_file_header(uint16_t type, uint32_t size, uint16_t reserved1, uint16_t reserved2,
                           uint32_t offset);
void bmp_print_info_header(uint32_t headerSize, int32_t width, int32_t height, uint16_t planes,
                           uint16_t bitsPerPixel, uint32_t compression, uint32_t imageSize,
                           uint32_t horizontalResolution, uint32_t verticalResolution,
                           uint32_t coloursUsed, uint32_t coloursImportant);
void bmp_print_palette(uint32_t count, const unsigned char* blue, const unsigned char* green,
                       const unsigned char* red, const unsigned char* alpha);

bool bmp_24_write_sample(const char* path);
bool bmp_08_write_sample(const char* path);
