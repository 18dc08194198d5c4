/*
 * Reads an STL file into a local mesh, compiles that into a display list and then records the
 * mesh's box. The three import functions differ only in the reader they call and share CompileRead
 * for the rest. The recorded box is one static object, so it must be copied before the next import
 * replaces it.
 */
#include "views/view3d/StlImport.h"

#include "core/Logging.h"
#include "core/MessageList.h"
#include "core/Translate.h"

#include <GL/gl.h>

namespace talvex {

namespace {

StlImportResult& ImportResult()
{
    static StlImportResult result;
    return result;
}

bool CompileRead(const StlReadResult& read, const StlMesh& mesh, unsigned list)
{
    // The short circuit keeps a failed read away from the list, and either failure leaves the
    // previous import result in place.
    if (!read.Ok() || !CompileStlMesh(mesh, list))
        return false;
    SetLastStlImport(mesh);
    return true;
}

} // namespace

const StlImportResult& LastStlImport()
{
    return ImportResult();
}

void SetLastStlImport(const StlMesh& mesh)
{
    StlImportResult& r = ImportResult();
    r.min = mesh.min;
    r.max = mesh.max;
    r.size = mesh.size;
    r.largest = mesh.largest;
}

bool CompileStlMesh(const StlMesh& mesh, unsigned list)
{
    // Errors left by earlier GL calls are drained first, so the check after glEndList sees only
    // those of this compile.
    while (glGetError() != GL_NO_ERROR) {
    }
    glNewList(list, GL_COMPILE);
    glEnable(GL_NORMALIZE);
    glBegin(GL_TRIANGLES);
    for (const StlTriangle& t : mesh.triangles) {
        glNormal3fv(t.normal.data());
        glVertex3fv(t.vertices[0].data());
        glVertex3fv(t.vertices[1].data());
        glVertex3fv(t.vertices[2].data());
    }
    glEnd();
    glEndList();
    if (glGetError() == GL_OUT_OF_MEMORY) {
        // Compiling an empty list under the same name discards any earlier content.
        glNewList(list, GL_COMPILE);
        glEndList();
        LogMessage(kLogAlways | 3, "STLImport: Out of memory compiling %zu triangles", mesh.triangles.size());
        Print(Translate("Grafic: out of memory to import stl"));
        return false;
    }
    return true;
}

bool ImportSTL(const std::string& path, unsigned list, int solid)
{
    StlMesh mesh;
    const StlReadResult read = ReadStlText(path, solid, mesh);
    return CompileRead(read, mesh, list);
}

bool ImportSTLbin(const std::string& path, unsigned list)
{
    StlMesh mesh;
    const StlReadResult read = ReadStlBinary(path, mesh);
    return CompileRead(read, mesh, list);
}

bool ImportStlModel(const std::string& path, unsigned list, int solid)
{
    StlMesh mesh;
    const StlReadResult read = ReadStlFile(path, solid, mesh);
    return CompileRead(read, mesh, list);
}

} // namespace talvex
