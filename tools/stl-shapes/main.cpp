// Writes the STL models the 3-D view is installed with: the idle logo, the coordinate-system
// arrow and the 18 tool shapes, built from simple solids. Usage: stl-shapes <resources folder>;
// the files go to <folder>/stl and <folder>/tools. Their output is committed; run it again only
// to change a model.
//
// Tool shapes are modelled for a tool of diameter 6 and length 65 with the tool axis along z and
// the tip at z = 0 (placement 0); end mill and tap drill stand y-up (placement 1), the knife
// points down z (placement 2). Numbers are written in the fixed layout: exponent form of 13
// characters (six decimals, a three-digit exponent) and one blank.
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Vec = std::array<double, 3>;

struct Triangle {
    Vec a, b, c;
};

class Solid {
public:
    // Counter-clockwise seen from outside.
    void Tri(const Vec& a, const Vec& b, const Vec& c) { tris_.push_back({a, b, c}); }
    void Quad(const Vec& a, const Vec& b, const Vec& c, const Vec& d)
    {
        Tri(a, b, c);
        Tri(a, c, d);
    }
    // A frustum about the z axis from (z0, r0) to (z1, r1), z0 < z1, with caps where the radius
    // is above 0.
    void Frustum(double z0, double r0, double z1, double r1, bool capBottom = true, bool capTop = true,
                 int n = 32)
    {
        for (int i = 0; i < n; ++i) {
            const double t0 = 2 * std::numbers::pi * i / n, t1 = 2 * std::numbers::pi * (i + 1) / n;
            const Vec b0{r0 * std::cos(t0), r0 * std::sin(t0), z0},
                b1{r0 * std::cos(t1), r0 * std::sin(t1), z0};
            const Vec u0{r1 * std::cos(t0), r1 * std::sin(t0), z1},
                u1{r1 * std::cos(t1), r1 * std::sin(t1), z1};
            if (r0 > 0 && r1 > 0)
                Quad(b0, b1, u1, u0);
            else if (r0 > 0)
                Tri(b0, b1, u0);
            else if (r1 > 0)
                Tri(b0, u1, u0);
            if (capBottom && r0 > 0)
                Tri({0, 0, z0}, b1, b0);
            if (capTop && r1 > 0)
                Tri({0, 0, z1}, u0, u1);
        }
    }
    // A sphere about (0, 0, cz).
    void Sphere(double cz, double r, int n = 24)
    {
        auto p = [&](int i, int j) {
            const double phi = std::numbers::pi * i / n, theta = 2 * std::numbers::pi * j / n;
            return Vec{r * std::sin(phi) * std::cos(theta), r * std::sin(phi) * std::sin(theta),
                       cz - r * std::cos(phi)};
        };
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                if (i > 0)
                    Tri(p(i, j), p(i + 1, j + 1), p(i, j + 1));
                if (i < n - 1)
                    Tri(p(i, j), p(i + 1, j), p(i + 1, j + 1));
            }
    }
    void Box(const Vec& lo, const Vec& hi)
    {
        const auto v = [&](int x, int y, int z) {
            return Vec{x ? hi[0] : lo[0], y ? hi[1] : lo[1], z ? hi[2] : lo[2]};
        };
        Quad(v(0, 0, 0), v(0, 1, 0), v(1, 1, 0), v(1, 0, 0)); // bottom
        Quad(v(0, 0, 1), v(1, 0, 1), v(1, 1, 1), v(0, 1, 1)); // top
        Quad(v(0, 0, 0), v(1, 0, 0), v(1, 0, 1), v(0, 0, 1)); // front
        Quad(v(0, 1, 0), v(0, 1, 1), v(1, 1, 1), v(1, 1, 0)); // back
        Quad(v(0, 0, 0), v(0, 0, 1), v(0, 1, 1), v(0, 1, 0)); // left
        Quad(v(1, 0, 0), v(1, 1, 0), v(1, 1, 1), v(1, 0, 1)); // right
    }
    // A ring of tube radius r about the z axis at radius R, height cz.
    void Torus(double cz, double R, double r, int n = 32, int m = 12)
    {
        auto p = [&](int i, int j) {
            const double t = 2 * std::numbers::pi * i / n, s = 2 * std::numbers::pi * j / m;
            const double d = R + r * std::cos(s);
            return Vec{d * std::cos(t), d * std::sin(t), cz + r * std::sin(s)};
        };
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < m; ++j)
                Quad(p(i, j), p(i + 1, j), p(i + 1, j + 1), p(i, j + 1));
    }
    // Every vertex through f (a proper rotation keeps the winding).
    void Map(const std::function<Vec(const Vec&)>& f)
    {
        for (Triangle& t : tris_)
            t = {f(t.a), f(t.b), f(t.c)};
    }
    const std::vector<Triangle>& Triangles() const { return tris_; }

private:
    std::vector<Triangle> tris_;
};

std::string Number(double v)
{
    if (v == 0 || std::abs(v) < 1e-12)
        return "0.000000e+000";
    int exponent = static_cast<int>(std::floor(std::log10(std::abs(v))));
    double mantissa = v / std::pow(10.0, exponent);
    if (std::abs(std::round(mantissa * 1e6)) >= 1e7) {
        mantissa /= 10;
        ++exponent;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.6fe%c%03d", mantissa, exponent < 0 ? '-' : '+', std::abs(exponent));
    return text;
}

std::string Triple(const Vec& v)
{
    return Number(v[0]) + " " + Number(v[1]) + " " + Number(v[2]);
}

void WriteSolid(std::ofstream& out, const std::string& name, const Solid& solid)
{
    out << "solid " << name << "\n";
    for (const Triangle& t : solid.Triangles()) {
        const Vec u{t.b[0] - t.a[0], t.b[1] - t.a[1], t.b[2] - t.a[2]};
        const Vec w{t.c[0] - t.a[0], t.c[1] - t.a[1], t.c[2] - t.a[2]};
        Vec n{u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (l == 0)
            continue;
        for (double& c : n)
            c /= l;
        out << "  facet normal " << Triple(n) << "\n    outer loop\n";
        for (const Vec& v : {t.a, t.b, t.c})
            out << "      vertex " << Triple(v) << "\n";
        out << "    endloop\n  endfacet\n";
    }
    out << "endsolid " << name << "\n";
}

bool Write(const std::filesystem::path& file, const std::vector<Solid>& solids)
{
    std::ofstream out(file);
    const std::string name = file.stem().string();
    for (std::size_t i = 0; i < solids.size(); ++i)
        WriteSolid(out, i == 0 ? name : name + "_2", solids[i]);
    if (!out) {
        std::fprintf(stderr, "stl-shapes: cannot write %s\n", file.c_str());
        return false;
    }
    return true;
}

// z-up to y-up (placement 1), and z-up to pointing down z (placement 2).
Vec YUp(const Vec& v)
{
    return {v[0], v[2], -v[1]};
}
Vec ZDown(const Vec& v)
{
    return {v[0], -v[1], -v[2]};
}

Solid Cylinder(double z0, double z1, double r)
{
    Solid s;
    s.Frustum(z0, r, z1, r);
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: stl-shapes <resources folder>\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    std::filesystem::create_directories(root / "stl");
    std::filesystem::create_directories(root / "tools");
    bool ok = true;
    const auto tool = [&](const char* file, std::vector<Solid> solids) {
        ok &= Write(root / "tools" / file, solids);
    };

    { // custom: a plain cylinder
        tool("custom.stl", {Cylinder(0, 65, 3)});
    }
    { // end mill: cutting part and a slightly thinner shank, y-up
        Solid s;
        s.Frustum(0, 3, 25, 3);
        s.Frustum(25, 2.8, 65, 2.8);
        s.Map(YUp);
        tool("endmill.stl", {s});
    }
    { // drill: 118 degree point
        Solid s;
        s.Frustum(0, 0, 1.8, 3, false, false);
        s.Frustum(1.8, 3, 65, 3, false, true);
        tool("drill.stl", {s});
    }
    { // ball nose: ball and flutes, then the shank
        Solid cut;
        cut.Sphere(3, 3);
        cut.Frustum(3, 3, 25, 3, false, true);
        tool("ballnose.stl", {cut, Cylinder(25, 65, 2.8)});
    }
    { // V tip
        Solid s;
        s.Frustum(0, 0, 5.2, 3, false, false);
        s.Frustum(5.2, 3, 65, 3, false, true);
        tool("vtip.stl", {s});
    }
    { // T-slot: a disc on a thin neck, then the shank
        Solid cut;
        cut.Frustum(0, 3, 2, 3);
        cut.Frustum(2, 1.2, 12, 1.2);
        tool("tslot.stl", {cut, Cylinder(12, 65, 2.5)});
    }
    { // torus (bull nose): rounded corners
        Solid s;
        s.Torus(1, 2, 1);
        s.Frustum(0, 2, 1, 2, true, false);
        s.Frustum(1, 3, 65, 3, false, true);
        tool("torus.stl", {s});
    }
    { // lollipop: a ball on a neck, then the shank
        Solid cut;
        cut.Sphere(3, 3);
        cut.Frustum(5.5, 1.2, 15, 1.2);
        tool("lollipop.stl", {cut, Cylinder(15, 65, 2.5)});
    }
    { // countersink: 90 degree cone, then the shank
        Solid cut;
        cut.Frustum(0, 0.3, 2.7, 3, true, true);
        tool("countersink.stl", {cut, Cylinder(2.7, 65, 2)});
    }
    { // dovetail: wider at the bottom, then the shank
        Solid cut;
        cut.Frustum(0, 3, 4, 1.5);
        tool("dovetail.stl", {cut, Cylinder(4, 65, 2.5)});
    }
    { // reamer: a small lead chamfer
        Solid s;
        s.Frustum(0, 2.6, 0.4, 3, true, false);
        s.Frustum(0.4, 3, 65, 3, false, true);
        tool("reamer.stl", {s});
    }
    { // tap drill: point, thread part and shank, y-up
        Solid s;
        s.Frustum(0, 0, 1.8, 3, false, false);
        s.Frustum(1.8, 3, 30, 3, false, true);
        s.Frustum(30, 2.4, 65, 2.4);
        s.Map(YUp);
        tool("tapdrill.stl", {s});
    }
    { // centre drill: pilot, cone, body
        Solid s;
        s.Frustum(0, 0, 0.5, 1, false, false);
        s.Frustum(0.5, 1, 3, 1, false, false);
        s.Frustum(3, 1, 5, 3, false, false);
        s.Frustum(5, 3, 65, 3, false, true);
        tool("centerdrill.stl", {s});
    }
    { // knife: a flat blade with an angled edge, pointing down z
        Solid s;
        s.Box({-3, -0.4, 8}, {3, 0.4, 65});
        s.Tri({-3, -0.4, 8}, {3, -0.4, 0}, {3, -0.4, 8});
        s.Tri({-3, 0.4, 8}, {3, 0.4, 8}, {3, 0.4, 0});
        s.Quad({3, -0.4, 0}, {3, 0.4, 0}, {3, 0.4, 8}, {3, -0.4, 8});
        s.Quad({-3, -0.4, 8}, {-3, 0.4, 8}, {3, 0.4, 0}, {3, -0.4, 0});
        s.Map(ZDown);
        tool("knife.stl", {s});
    }
    { // roller: a wheel across the tool axis on a fork
        Solid s;
        Solid wheel;
        wheel.Frustum(-1.5, 3, 1.5, 3);
        wheel.Map([](const Vec& v) { return Vec{v[2], v[1], v[0] + 3}; });
        for (const Triangle& t : wheel.Triangles())
            s.Tri(t.a, t.b, t.c);
        s.Frustum(6, 1.5, 65, 1.5);
        tool("roller.stl", {s});
    }
    { // beam: a narrow cone from the lens down to the focus
        Solid s;
        s.Frustum(0, 0, 65, 3, false, true);
        tool("beam.stl", {s});
    }
    { // point: a needle
        Solid s;
        s.Frustum(0, 0, 10, 1, false, false);
        s.Frustum(10, 1, 65, 1, false, true);
        tool("point.stl", {s});
    }
    { // default: a cylinder with a blunt cone
        Solid s;
        s.Frustum(0, 1, 4, 3, true, false);
        s.Frustum(4, 3, 65, 3, false, true);
        tool("default.stl", {s});
    }
    { // the arrow: shaft and head along +z, length 10
        Solid s;
        s.Frustum(0, 0.3, 7.5, 0.3);
        s.Frustum(7.5, 0.9, 10, 0, true, false);
        ok &= Write(root / "stl" / "arrow.stl", {s});
    }
    { // the logo: a ring about a cube standing on a corner-free plinth
        Solid s;
        s.Box({-12, -12, 0}, {12, 12, 3});
        s.Box({-5, -5, 3}, {5, 5, 13});
        s.Torus(8, 11, 1.5, 48, 12);
        s.Sphere(18, 3);
        ok &= Write(root / "stl" / "logo.stl", {s});
    }
    return ok ? 0 : 1;
}
