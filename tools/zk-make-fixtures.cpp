// zk-make-fixtures DIR: writes the small image files that the image tests and
// the fuzzers' seed corpora use, made with the libraries themselves (libpng,
// libjpeg, OpenEXR) so that the engine's readers are checked against them.
//   png-palette-trns.png  4x2 palette image, entries 0..3, tRNS alpha 0/128/255/255
//   png-rgb.png           3x2 8-bit RGB        png-grey16.png  2x2 16-bit grey
//   png-rgba-interlaced.png 5x5 Adam7 RGBA     jpg-rgb.jpg, jpg-grey.jpg, jpg-progressive.jpg
//   jpg-cmyk.jpg, jpg-ycck.jpg 16x8 Adobe (inverted) CMYK and YCCK: left half red,
//                         right half C 128 M 64 Y 0 K 32 (RGB 111, 167, 223)
//   exr-rgb.exr, exr-rgba.exr (3x2 halves), exr-window.exr (data window from (2,3))
// and, for the fuzzers' seeds only (seed-*): JPEGs with restart markers and
// 4:2:0 sampling, arithmetic coding, a progressive grey file; EXRs with other
// compressions and tiles.
// Models, written by the engine itself (SaveZKO, SaveOctTree):
//   turntable.zko         a house of two segments (walls and a roof, linked),
//                         two colour materials, software geometry only
//   seed-zko-buffers.zko  the house with Direct3D buffers (made on the recording
//                         device), a bone palette, keys, a vertex and a pixel
//                         shader, and the scene camera
//   seed-octree.oct       the house's collision octree
// Imported models, written by the writers of the test support:
//   seed-sample.3ds       every 3DS chunk the importer reads, keyframer included
//   seed-sample.lwo       a tagged, textured LWO2 quad with a mapped and a projected surface
//   seed-scene.lws        a LightWave scene of null objects, links, motion and a camera
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfOutputFile.h>
#include <ImfTiledOutputFile.h>
#include <Imath/half.h>
#include <jpeglib.h>
#include <png.h>

#include "../tests/Support/Import3DS.h"
#include "../tests/Support/ImportLWO.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Camera.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Shaders/ZK_PixelShader.h"
#include "Rendering/Shaders/ZK_VertexShader.h"
#include "Window/Window.h"

namespace {

// Pixel (x, y) of the test pattern, 0..255 per channel.
unsigned char Pattern(int x, int y, int c) {
    // The mask makes large sums wrap round: x 2, y 1, channel 2 gives 80 + 90 + 140 = 310, stored
    // as 54.
    return static_cast<unsigned char>((x * 40 + y * 90 + c * 70) & 0xFF);
}

// Writes one PNG from rows that lie rowBytes apart in data, which must hold h of them in the
// layout that colorType and depth call for. An empty palette or trns leaves that chunk out. It
// returns false if the file can't be opened or libpng reports an error.
bool WritePNG(const std::string& path, int w, int h, int colorType, int depth, bool interlaced,
              const std::vector<unsigned char>& data, int rowBytes,
              const std::vector<png_color>& palette = {},
              const std::vector<unsigned char>& trns = {}) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng was given no error callbacks, so its errors jump back to this point with a nonzero
    // value. It has to be set before the first call that writes.
    if (setjmp(png_jmpbuf(png))) {
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    // The header fields come first, then the palette and transparency, and png_write_info sends
    // them all; a chunk set after that call would not come before the image data.
    png_set_IHDR(png, info, w, h, depth, colorType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!trns.empty())
        png_set_tRNS(png, info, trns.data(), static_cast<int>(trns.size()), nullptr);
    png_write_info(png, info);
    std::vector<png_bytep> rows(h);
    // libpng takes an array of row pointers and not a stride. The cast is there only because its
    // interface wants non-const rows.
    for (int y = 0; y < h; ++y)
        rows[y] = const_cast<unsigned char*>(data.data()) + y * rowBytes;
    // Given the whole image, libpng goes through the Adam7 passes by itself, so interlaced and
    // plain files share this call.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

// Writes the Pattern image as grey or RGB with libjpeg. The last two parameters choose arithmetic
// coding and a restart interval counted in MCU rows, 0 meaning no restart markers.
bool WriteJPG(const std::string& path, int w, int h, bool grey, bool progressive,
              bool arithmetic = false, int restartRows = 0) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, f);
    info.image_width = w;
    info.image_height = h;
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on the input colour space, so that is set above; they also overwrite the
    // coding settings, so the quality, progression, arithmetic and restart choices have to follow.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    info.arith_code = arithmetic ? TRUE : FALSE;
    info.restart_in_rows = restartRows;
    jpeg_start_compress(&info, TRUE);
    // Sized for three channels; a grey image uses only the first third.
    std::vector<unsigned char> line(w * 3);
    // jpeg_write_scanlines advances next_scanline, which is both the loop's counter and the y of
    // the pattern.
    while (info.next_scanline < info.image_height) {
        int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < info.input_components; ++c)
                line[x * info.input_components + c] = Pattern(x, y, c);
        JSAMPROW row = line.data();
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(f);
    return true;
}

// Adobe's CMYK files store every ink inverted (255 = no ink), as these do.
bool WriteCMYK(const std::string& path, bool ycck) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, f);
    info.image_width = 16;
    info.image_height = 8;
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    // libjpeg keeps CMYK input as CMYK unless told otherwise. This call also sets the sampling
    // factors anew, so it must come before the loop that makes them all 1.
    if (ycck)
        jpeg_set_colorspace(&info, JCS_YCCK);
    // No subsampling, so that the two halves keep their colours up to the edge.
    for (int c = 0; c < info.num_components; ++c)
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    // Ink amounts before inversion. The second colour is stored as 127, 191, 255, 223; multiplying
    // each of the first three by the last and dividing by 255 gives RGB 111, 167, 223.
    const unsigned char red[4] = {0, 255, 255, 0}, blue[4] = {128, 64, 0, 32};
    std::vector<unsigned char> line(16 * 4);
    // The colour changes at x = 8, the border between two 8x8 blocks, so no block mixes both
    // colours. One line is enough because all eight rows are equal.
    for (int x = 0; x < 16; ++x)
        for (int c = 0; c < 4; ++c)
            line[x * 4 + c] = static_cast<unsigned char>(255 - (x < 8 ? red : blue)[c]);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = line.data();
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(f);
    return true;
}

// Writes half-float pixels of 3x2, or of 20x12 when tiled, with the data window starting at (minX,
// minY). There is no result to check, as OpenEXR reports its errors by exceptions.
void WriteEXR(const std::string& path, bool alpha, int minX, int minY,
              Imf::Compression compression = Imf::ZIP_COMPRESSION, bool tiled = false) {
    const int w = tiled ? 20 : 3, h = tiled ? 12 : 2;
    // The display window starts at the origin and the data window at the given corner. For minX 2
    // and minY 3 they are (0,0)-(4,4) and (2,3)-(4,4), both with inclusive ends.
    Imf::Header header(Imath::Box2i({0, 0}, {minX + w - 1, minY + h - 1}),
                       Imath::Box2i({minX, minY}, {minX + w - 1, minY + h - 1}));
    header.compression() = compression;
    if (tiled)
        header.setTileDescription(Imf::TileDescription(8, 8, Imf::ONE_LEVEL));
    const char* names[4] = {"R", "G", "B", "A"};
    std::vector<half> pixels(w * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                pixels[(y * w + x) * 4 + c] = half(0.25f * (x + 1) + c + 4.0f * y);
    Imf::FrameBuffer frame;
    // Without alpha the fourth channel stays in the buffer but is neither declared nor written.
    // Header and frame buffer have to name the same channels.
    for (int c = 0; c < (alpha ? 4 : 3); ++c) {
        header.channels().insert(names[c], Imf::Channel(Imf::HALF));
        // The channels are interleaved: four halves make a pixel stride of 8 bytes, and each
        // channel starts one half after the one before. Make takes the data window into account,
        // so the buffer's first pixel belongs to (minX, minY) and not to (0, 0).
        frame.insert(names[c],
                     Imf::Slice::Make(Imf::HALF, pixels.data() + c, header.dataWindow(), 8, w * 8));
    }
    if (tiled) {
        Imf::TiledOutputFile file(path.c_str(), header);
        file.setFrameBuffer(frame);
        file.writeTiles(0, file.numXTiles() - 1, 0, file.numYTiles() - 1);
        return;
    }
    Imf::OutputFile file(path.c_str(), header);
    file.setFrameBuffer(frame);
    file.writePixels(h);
}

// ---- Models -----------------------------------------------------------------------

using namespace Zelkor;

// Creates the material under a name by which it can be looked up again; WriteModels finds "walls"
// that way to add the shader names.
ZKMaterial* ColourMaterial(const char* name, float r, float g, float b) {
    auto* material = static_cast<ZKMaterial*>(ZK.CreateResource(name, ZK_RESOURCE_MATERIAL));
    material->RenderStyle = ZK.DefaultRenderStyle;
    material->SetColor(r, g, b);
    material->SetAlpha(255);
    material->NumStages = 1;
    material->Power = 0;
    material->SetRenderMethod(5); // Gouraud-shaded colour
    return material;
}

// Fills a segment from corners and triangles, each triangle turned so that it
// faces away from `inside` (clockwise seen from outside, as the engine culls).
void FillSegment(ZKSegment* segment, const std::vector<D3DXVECTOR3>& corners,
                 std::vector<std::array<int, 3>> faces, ZKMaterial* material, D3DXVECTOR3 inside) {
    const int nv = int(corners.size()), nf = int(faces.size());
    // The counts and the three arrays belong together: faces point into Vertices and vertices into
    // VertexData, so none of the arrays may be reallocated once the loops below have run.
    segment->NumVertices = nv;
    segment->NumFaces = nf;
    segment->Vertices = static_cast<ZK_VERTEX*>(ZK.malloc(sizeof(ZK_VERTEX) * std::size_t(nv)));
    segment->VertexData =
        static_cast<ZK_VERTEX_DATA*>(ZK.malloc(sizeof(ZK_VERTEX_DATA) * std::size_t(nv)));
    segment->Faces = static_cast<ZK_FACE*>(ZK.malloc(sizeof(ZK_FACE) * std::size_t(nf)));
    for (int i = 0; i < nv; ++i) {
        ZK_VERTEX& v = segment->Vertices[i];
        v.x = corners[std::size_t(i)].x, v.y = corners[std::size_t(i)].y;
        v.z = corners[std::size_t(i)].z;
        v.Data = &segment->VertexData[i];
    }
    for (int k = 0; k < nf; ++k) {
        std::array<int, 3>& t = faces[std::size_t(k)];
        // The corners are taken in their given order, before any swap, so the sign test below
        // judges the order that the caller wrote.
        const D3DXVECTOR3 a = corners[std::size_t(t[0])], b = corners[std::size_t(t[1])],
                          c = corners[std::size_t(t[2])];
        D3DXVECTOR3 normal, ab = b - a, ac = c - a;
        D3DXVec3Cross(&normal, &ab, &ac);
        // Points from the inner point to the triangle's middle. If the normal points the other
        // way, exchanging two corners reverses it. The roof's {0, 1, 4} has the normal (0, -3.38,
        // 3.64) and the offset (0, 0.07, -0.87), so the product is negative and it becomes {0, 4,
        // 1}. This works for shapes whose faces all look away from the chosen point, such as the
        // cube and the pyramid here.
        const D3DXVECTOR3 out = (a + b + c) / 3.0f - inside;
        if (D3DXVec3Dot(&normal, &out) < 0)
            std::swap(t[1], t[2]);
        // Filled after the swap, so that the indices and the vertex pointers both follow the final
        // winding.
        ZK_FACE& f = segment->Faces[k];
        f.Material = f.Material2 = material;
        for (int corner = 0; corner < 3; ++corner) {
            f.Indices[corner] = t[std::size_t(corner)];
            f.Vertices[corner] = &segment->Vertices[t[std::size_t(corner)]];
            f.Colors[corner] = 0xFFFFFF;
            f.u[corner] = f.v[corner] = 0;
        }
    }
}

// Walls (a cube of half size 1) and a roof (a pyramid on top), the roof
// linked as the walls' child; every corner carries its face's normal.
ZKObject* MakeHouse(const char* name) {
    ZKMaterial* walls = ColourMaterial("walls", 230, 150, 70);
    ZKMaterial* roofMaterial = ColourMaterial("roof", 70, 110, 220);
    auto* house = static_cast<ZKObject*>(ZK.CreateResource(name, ZK_RESOURCE_OBJECT));
    ZKSegment* body = house->AddSegment("walls");
    std::vector<D3DXVECTOR3> cube;
    // The bits of i choose the signs of x, y and z: corner 5 is binary 101 and lies at (1, -1, 1).
    // The quads below use these numbers.
    for (int i = 0; i < 8; ++i)
        cube.emplace_back(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f);
    const int quads[6][4] = {{0, 2, 3, 1}, {5, 7, 6, 4}, {4, 6, 2, 0},
                             {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}};
    std::vector<std::array<int, 3>> cubeFaces;
    // Each quad is cut along the diagonal from its first to its third corner, which gives 12
    // triangles. Their winding need not be right, as FillSegment corrects it.
    for (const auto& q : quads) {
        cubeFaces.push_back({q[0], q[1], q[2]});
        cubeFaces.push_back({q[0], q[2], q[3]});
    }
    FillSegment(body, cube, cubeFaces, walls, {0, 0, 0});
    ZKSegment* roof = house->AddSegment("roof");
    // The base lies at the height of the walls' top and reaches 0.3 beyond them on each side. Four
    // triangles make the slopes and two close the base.
    const std::vector<D3DXVECTOR3> pyramid = {
        {-1.3f, 1, -1.3f}, {1.3f, 1, -1.3f}, {1.3f, 1, 1.3f}, {-1.3f, 1, 1.3f}, {0, 2.4f, 0}};
    // The inner point has to lie within the pyramid, between the base at 1 and the tip at 2.4. The
    // cube's origin would be below the base, and the base would then be turned the wrong way.
    FillSegment(roof, pyramid, {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}, {0, 1, 2}, {0, 2, 3}},
                roofMaterial, {0, 1.4f, 0});
    // The link is set in both directions, because neither assignment makes the other.
    body->Child = roof;
    roof->Parent = body;
    house->InitializeFaceNormals();
    house->InitializeVertexNormals();
    for (ZKSegment* segment : house->Segments)
        for (int k = 0; k < segment->NumFaces; ++k) {
            // Corners are shared between faces, but each face keeps its own normals for its three
            // corners. Giving them the face's normal keeps the edges hard, so this has to come
            // after the two initialising calls.
            ZK_FACE& f = segment->Faces[k];
            for (int c = 0; c < 3; ++c) {
                f.NormalX[c] = f.FaceNormal[0];
                f.NormalY[c] = f.FaceNormal[1];
                f.NormalZ[c] = f.FaceNormal[2];
            }
        }
    house->CalculateBoundingBox();
    return house;
}

// Puts a literal into memory from the engine's allocator, with room for the closing zero, for the
// shaders' Code fields.
char* CopyText(const char* text) {
    auto* copy = static_cast<char*>(ZK.malloc(std::strlen(text) + 1));
    std::strcpy(copy, text);
    return copy;
}

LRESULT CALLBACK FixtureWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// Saves the same house twice: first without a device, then with shaders, keys, a camera and
// converted buffers added. The order matters, as the additions would otherwise end up in the first
// file. If no device can be had, it returns false with only the first two files attempted.
bool WriteModels(const std::string& dir) {
    // The last argument, 0, leaves a driver that is already set in the environment in force. It
    // has to be set before the window is made.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ZK.RegisterErrorHandler([](const char* text, const char* caption) {
        std::fprintf(stderr, "zk-make-fixtures: %s (%s)\n", text, caption);
    });
    ZKObject* house = MakeHouse("turntable");
    bool ok = ZK.SaveZKO((dir + "turntable.zko").c_str(), house, 4) == 1;
    house->CreateCollisionData(4, 1.0f);
    house->SaveOctTree((dir + "seed-octree.oct").c_str());

    // The buffers need a device: the recording one, in a hidden window.
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = FixtureWindowProc;
    windowClass.lpszClassName = "zk-make-fixtures";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowA("zk-make-fixtures", "fixtures", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64,
                                nullptr, nullptr, nullptr, nullptr);
    ZK.Config.Windowed = 1;
    ZK.SetWindow(window);
    ZK.Initialize();
    // A missing window ends the test before SetMode is tried.
    if (!window || ZK.SetMode(0, 0) != 1) {
        std::fprintf(stderr, "zk-make-fixtures: no device for the buffered model\n");
        return false;
    }
    auto* vs =
        static_cast<ZKVertexShader*>(ZK.CreateResource("house_vs", ZK_RESOURCE_VERTEXSHADER));
    vs->Code = CopyText("vs_1_1\ndcl_position v0\nm4x4 oPos, v0, c0\n");
    // The length includes the closing zero, here and for the pixel shader.
    vs->CodeLength = int(std::strlen(vs->Code)) + 1;
    vs->Language = 7; // a kind without a declaration: not built here
    vs->AddConstant()->Kind = 1;
    auto* ps = static_cast<ZKPixelShader*>(ZK.CreateResource("house_ps", ZK_RESOURCE_PIXELSHADER));
    ps->Code = CopyText("ps_1_1\nmov r0, v0\n");
    ps->CodeLength = int(std::strlen(ps->Code)) + 1;
    ps->Profile = 8;
    // This is the material that MakeHouse created, so the changes show up in the house's faces
    // without touching the faces themselves.
    auto* walls = static_cast<ZKMaterial*>(ZK.FindResource("walls", ZK_RESOURCE_MATERIAL));
    std::strcpy(walls->VertexShaderName, "house_vs");
    std::strcpy(walls->PixelShaderName, "house_ps");
    std::strcpy(walls->NextName, "roof");
    ZKRotationKeyframe* key = house->Segments[1]->Keyframes->RotationKeys->AddKey();
    key->Frame = 20;
    key->Rotation = ZKQuaternion(1, 0, 0, 0);
    house->Segments[0]->Keyframes->PositionKeys->AddKey()->Position = {0, 1, 0};
    ZK.CreateResource("SceneCamera", ZK_RESOURCE_CAMERA);
    // Comes after the shader names and keys and before the palette, which is attached to a buffer
    // that must exist by then.
    house->ConvertToTnL();
    // Both pointers are tested because the palette can only be hung on an existing first buffer;
    // without one the model is saved without a palette.
    if (house->SegmentBuffers && house->SegmentBuffers[0].MaterialBuffers) {
        ZKVertexBuffer* buffer = house->SegmentBuffers[0].MaterialBuffers[0].Buffers;
        auto* palette = static_cast<ZK_MATRIXPALETTE*>(ZK.malloc(sizeof(ZK_MATRIXPALETTE)));
        // Room for two bone numbers, which must agree with NumBones below.
        palette->Bones = static_cast<std::int32_t*>(ZK.malloc(2 * sizeof(std::int32_t)));
        palette->Bones[0] = 0;
        palette->Bones[1] = 1;
        palette->NumBones = 2;
        palette->FirstRegister = 12;
        buffer->MatrixPalette = palette;
    }
    // Uses &= so that an earlier failure isn't lost when this save succeeds.
    ok &= ZK.SaveZKO((dir + "seed-zko-buffers.zko").c_str(), house, 0) == 1;
    // The engine is shut down while its window still exists; the window goes afterwards.
    ZK.Shutdown();
    DestroyWindow(window);
    return ok;
}

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // A short write is remembered but not returned at once, so that the file is still closed.
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing writes out what is still buffered and can fail, so its result counts too. It stands
    // on the left so that it runs even when ok is false.
    return std::fclose(file) == 0 && ok;
}

bool WriteImportSeeds(const std::string& dir) {
    using namespace ImportLWO;
    // Arm names object 1 as its parent and the camera names it as its target; that is Base, the
    // first block, so the order of the blocks matters.
    const std::string scene = Scene(
        {ObjectBlock("AddNullObject Base", "1 2 3 10 20 30 1 1 1", "0 0 0 0 0",
                     "PivotPoint 0 1 0\nEndBehavior 2\n"),
         ObjectBlock("AddNullObject Arm", "0 1 0 0 0 0 1 1 1", "10 1 0 0 0", "ParentObject 1\n")},
        "ShowCamera 1 1\nCameraMotion\nNumChannels 6\n1\n0 5 -10 0 0 0\n0 0 0 0 0\n"
        "TargetObject 1\n");
    // The 3DS sample is named with its namespace, while the plain Sample() below is the LWO one
    // brought in by the using directive.
    bool ok = WriteBytes(dir + "seed-sample.3ds", Import3DS::Sample());
    ok &= WriteBytes(dir + "seed-sample.lwo", Sample());
    ok &= WriteBytes(dir + "seed-scene.lws", std::vector<std::uint8_t>(scene.begin(), scene.end()));
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zk-make-fixtures DIR\n");
        return 2;
    }
    // The slash is added here because the writers join the folder and the file name without one.
    const std::string dir = std::string(argv[1]) + "/";
    std::error_code error;
    // A folder that already exists is no error, so the tool can be run again over earlier output.
    std::filesystem::create_directories(argv[1], error);
    if (error) {
        std::fprintf(stderr, "zk-make-fixtures: cannot make %s (%s)\n", argv[1],
                     error.message().c_str());
        return 1;
    }
    // Results are gathered with &=, which has no short circuit: every writer still runs after one
    // has failed, and the exit code tells whether all succeeded.
    bool ok = true;

    std::vector<png_color> palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};
    std::vector<unsigned char> indices = {0, 1, 2, 3, 3, 2, 1, 0};
    // The palette has four entries but only three alpha values. PNG treats the entries beyond the
    // list as opaque, which gives the fourth its 255.
    ok &= WritePNG(dir + "png-palette-trns.png", 4, 2, PNG_COLOR_TYPE_PALETTE, 8, false, indices, 4,
                   palette, {0, 128, 255});
    std::vector<unsigned char> rgb(3 * 2 * 3);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[(y * 3 + x) * 3 + c] = Pattern(x, y, c);
    ok &= WritePNG(dir + "png-rgb.png", 3, 2, PNG_COLOR_TYPE_RGB, 8, false, rgb, 9);
    // PNG stores 16-bit samples with the high byte first, so the pixels are 0x1234 and 0xABCD in
    // the first row, 0x00FF and 0xFF00 in the second. A reader that swaps the bytes would give
    // different values for all four.
    std::vector<unsigned char> grey16 = {0x12, 0x34, 0xAB, 0xCD, 0x00, 0xFF, 0xFF, 0x00};
    ok &= WritePNG(dir + "png-grey16.png", 2, 2, PNG_COLOR_TYPE_GRAY, 16, false, grey16, 4);
    std::vector<unsigned char> rgba(5 * 5 * 4);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            for (int c = 0; c < 4; ++c)
                rgba[(y * 5 + x) * 4 + c] = Pattern(x, y, c);
    // Five by five is the smallest size at which all seven Adam7 passes hold pixels: the second
    // pass starts at column 4 and the third at row 4.
    ok &= WritePNG(dir + "png-rgba-interlaced.png", 5, 5, PNG_COLOR_TYPE_RGB_ALPHA, 8, true, rgba,
                   20);

    ok &= WriteJPG(dir + "jpg-rgb.jpg", 16, 8, false, false);
    ok &= WriteJPG(dir + "jpg-grey.jpg", 8, 8, true, false);
    ok &= WriteJPG(dir + "jpg-progressive.jpg", 24, 16, false, true);
    ok &= WriteCMYK(dir + "jpg-cmyk.jpg", false);
    ok &= WriteCMYK(dir + "jpg-ycck.jpg", true);

    WriteEXR(dir + "exr-rgb.exr", false, 0, 0);
    WriteEXR(dir + "exr-rgba.exr", true, 0, 0);
    // The only one of the three plain files whose data window is away from the origin.
    WriteEXR(dir + "exr-window.exr", true, 2, 3);

    // The default sampling for colour makes MCUs of 16x16 pixels, so the 24 rows form two MCU rows
    // and one restart marker falls between them.
    ok &= WriteJPG(dir + "seed-restart.jpg", 40, 24, false, false, false, 1);
    ok &= WriteJPG(dir + "seed-arith.jpg", 24, 16, false, false, true);
    ok &= WriteJPG(dir + "seed-progressive-grey.jpg", 24, 16, true, true);
    WriteEXR(dir + "seed-piz.exr", true, 0, 0, Imf::PIZ_COMPRESSION);
    WriteEXR(dir + "seed-rle.exr", false, 0, 0, Imf::RLE_COMPRESSION);
    // B44 packs halves in blocks of 4x4, so this 3x2 image fills only part of one.
    WriteEXR(dir + "seed-b44.exr", true, 1, 1, Imf::B44_COMPRESSION);
    WriteEXR(dir + "seed-tiled.exr", true, 0, 0, Imf::ZIP_COMPRESSION, true);

    ok &= WriteModels(dir);
    ok &= WriteImportSeeds(dir);
    return ok ? 0 : 1;
}
