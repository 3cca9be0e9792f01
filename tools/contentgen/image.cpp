// Pictures of the content generator: conversion from Cairo surfaces, copies between pictures, the
// game's image block and PNG previews. Every drawing module ends in image_from_surface; the catalogue
// builder ends in image_block.
#include "contentgen.h"

#include <cairo.h>

#include <algorithm>

// stb is a third-party single-file library; its own warnings are not ours to fix.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

// Holds the pixel buffer the generator's pictures share and moves it between formats. A picture
// starts transparent here or is converted from a Cairo surface, pieces are then copied between
// pictures, and the result leaves as the game's block or as a PNG. In between, pixels stay row by
// row without padding, pixel (x, y) at y * width + x, and the functions rely on the vector holding
// exactly width * height values.
cg_image image_make(uint32_t width, uint32_t height) {
    cg_image image;
    image.width = width;
    image.height = height;
    image.pixels.assign(size_t(width) * height, 0u);
    return image;
}

cg_image image_from_surface(cairo_surface_t* surface) {
    // Cairo may still hold drawing back; without the flush the pixel data could be out of date.
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    cg_image image = image_make(uint32_t(w), uint32_t(h));
    for (int y = 0; y < h; ++y) {
        // Cairo may pad its rows, so each row is found by the stride in bytes and not by w * 4.
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = row[x];
            const uint32_t a = p >> 24;
            uint32_t out = 0;
            // Cairo keeps colour multiplied by alpha; the game blends straight alpha.
            if (a == 255) {
                out = p;
            } else if (a != 0) {
                // Divides by alpha with rounding: a = 128 and c = 64 give (16320 + 64) / 128 =
                // 128. The cap keeps a colour larger than its alpha from spilling into the next
                // channel. Alpha 0 does not come here, as it would divide by zero; it stays
                // transparent black.
                auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
                out = (a << 24) | (un((p >> 16) & 255) << 16) | (un((p >> 8) & 255) << 8) | un(p & 255);
            }
            image.pixels[size_t(y) * w + x] = out;
        }
    }
    return image;
}

// Replaces pixels, alpha included, without blending. A zero or negative w or h copies nothing.
void image_copy_rect(cg_image& dst, int dx, int dy, const cg_image& src, int sx, int sy, int w, int h) {
    for (int y = 0; y < h; ++y) {
        const int ty = dy + y, fy = sy + y;
        // Clipping is tested per row and per pixel on both pictures, so offsets may be negative:
        // with dx = -3 the first three columns are skipped and the rest keep their place.
        if (ty < 0 || fy < 0 || ty >= int(dst.height) || fy >= int(src.height)) continue;
        for (int x = 0; x < w; ++x) {
            const int tx = dx + x, fx = sx + x;
            if (tx < 0 || fx < 0 || tx >= int(dst.width) || fx >= int(src.width)) continue;
            dst.pixels[size_t(ty) * dst.width + tx] = src.pixels[size_t(fy) * src.width + fx];
        }
    }
}

void image_blit(cg_image& dst, const cg_image& src, int x, int y) {
    image_copy_rect(dst, x, y, src, 0, 0, int(src.width), int(src.height));
}

std::vector<uint8_t> image_block(const cg_image& image) {
    std::vector<uint8_t> block(8 + image.pixels.size() * 4);
    // Writing by shifts gives the same bytes on any host: 0x80FF0000 is stored 00 00 FF 80.
    auto put32 = [&block](size_t at, uint32_t v) {
        block[at] = uint8_t(v);
        block[at + 1] = uint8_t(v >> 8);
        block[at + 2] = uint8_t(v >> 16);
        block[at + 3] = uint8_t(v >> 24);
    };
    put32(0, image.width);
    put32(4, image.height);
    for (size_t i = 0; i < image.pixels.size(); ++i)
        put32(8 + 4 * i, image.pixels[i]);
    return block;
}

bool image_write_png(const cg_image& image, const std::filesystem::path& path) {
    // PNG wants R, G, B, A in memory, a different order from image_block, so the channels are
    // picked out one by one.
    std::vector<uint8_t> rgba(image.pixels.size() * 4);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const uint32_t p = image.pixels[i];
        rgba[4 * i] = uint8_t(p >> 16);
        rgba[4 * i + 1] = uint8_t(p >> 8);
        rgba[4 * i + 2] = uint8_t(p);
        rgba[4 * i + 3] = uint8_t(p >> 24);
    }
    return stbi_write_png(path.string().c_str(), int(image.width), int(image.height), 4, rgba.data(),
                          int(image.width) * 4) != 0;
}
