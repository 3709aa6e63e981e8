/*
 * Reads a scene file through Assimp into plain nodes, meshes and curves that keep no pointers into
 * the reader's data. open takes the result readAhead prepared for the same path, or else calls
 * read itself. read first refuses oversized files and false array counts, then converts the node
 * tree recursively, and last copies the keys of the final take into the nodes. That order matters,
 * because the map from names to nodes, by which keys find their node, is filled during the
 * conversion. The store of read-ahead results is shared by all moFbxFile objects.
 */
#include "import/moFbxFile.h"

#include "core/moFileRead.h"
#include "core/moReadAhead.h"
#include "import/moFbxArrayCheck.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>

namespace {

constexpr double degreesPerRadian = 57.29577951308232;

std::array<double, 3> vec(const aiVector3D& v) {
    return {v.x, v.y, v.z};
}

// Assimp ties a camera to its node only by an equal name, so a null answer means the node is no
// camera. findLight works the same way.
const aiCamera* findCamera(const aiScene* scene, const aiString& name) {
    for (unsigned i = 0; i < scene->mNumCameras; ++i) {
        if (scene->mCameras[i]->mName == name)
            return scene->mCameras[i];
    }
    return nullptr;
}

const aiLight* findLight(const aiScene* scene, const aiString& name) {
    for (unsigned i = 0; i < scene->mNumLights; ++i) {
        if (scene->mLights[i]->mName == name)
            return scene->mLights[i];
    }
    return nullptr;
}

// Asks for the first texture of the type; a material without one gives an empty string, which
// createMaterial takes as no texture.
std::string texture(const aiMaterial* material, aiTextureType type) {
    aiString path;
    if (material->GetTexture(type, 0, &path) != aiReturn_SUCCESS)
        return {};
    return path.C_Str();
}

// Equal positions (bit for bit) hash alike.
struct PointHash {
    // The bits of each double are mixed in, not its value, so 0.0 and -0.0, though equal, hash
    // differently and normally stay two control points.
    std::size_t operator()(const std::array<double, 3>& p) const {
        std::size_t h = 1469598103934665603ull;
        for (const double v : p) {
            std::uint64_t bits = 0;
            std::memcpy(&bits, &v, sizeof bits);
            h = (h ^ bits) * 1099511628211ull;
        }
        // Folds the high bits into the low ones, since the table's mask keeps only the low bits.
        return h ^ (h >> 29);
    }
};

// Flattens an Assimp mesh into one entry per triangle corner and merges equal positions into
// control points. cornerNormals always grows with cornerPoints, and cornerUVs is either empty or
// just as long, so one corner number indexes them all.
moFbxMesh convertMesh(const aiScene* scene, const aiMesh* mesh, const std::string& folder) {
    moFbxMesh out;
    out.sceneFolder = folder;
    // Control points by position: an open-addressing table of indices into
    // out.controlPoints, at most half full.
    std::size_t slots = 16;
    // The size stays a power of two, so that masking with slots - 1 can stand for a modulo. A mesh
    // of 100 vertices needs at least 200 slots and gets 256.
    while (slots < 2 * static_cast<std::size_t>(mesh->mNumVertices))
        slots *= 2;
    std::vector<int> table(slots, -1);
    const PointHash hashOf;
    out.controlPoints.reserve(mesh->mNumVertices);
    out.cornerPoints.reserve(static_cast<std::size_t>(mesh->mNumFaces) * 3);
    out.cornerNormals.reserve(static_cast<std::size_t>(mesh->mNumFaces) * 3);
    if (mesh->HasTextureCoords(0))
        out.cornerUVs.reserve(static_cast<std::size_t>(mesh->mNumFaces) * 3);
    // Answers the index of an equal point already stored, or adds the point. Probing moves one
    // slot at a time, wraps at the end and stops at an empty slot, so the table must keep free
    // ones.
    const auto pointIndex = [&](const std::array<double, 3>& p) {
        std::size_t slot = hashOf(p) & (slots - 1);
        while (table[slot] >= 0) {
            if (out.controlPoints[static_cast<std::size_t>(table[slot])] == p)
                return table[slot];
            slot = (slot + 1) & (slots - 1);
        }
        table[slot] = static_cast<int>(out.controlPoints.size());
        out.controlPoints.push_back(p);
        return table[slot];
    };
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
        const aiFace& face = mesh->mFaces[f];
        // Triangulation splits larger polygons but leaves faces of one or two indices as they are.
        if (face.mNumIndices != 3)
            continue; // points and lines carry no surface
        for (unsigned k = 0; k < 3; ++k) {
            const unsigned v = face.mIndices[k];
            out.cornerPoints.push_back(pointIndex(vec(mesh->mVertices[v])));
            // A mesh without normals gets zero vectors, which keep the arrays in step; the mesh
            // conversion leaves such normals at zero.
            out.cornerNormals.push_back(mesh->HasNormals() ? vec(mesh->mNormals[v])
                                                           : std::array<double, 3>{0, 0, 0});
            if (mesh->HasTextureCoords(0))
                out.cornerUVs.push_back(
                    {mesh->mTextureCoords[0][v].x, mesh->mTextureCoords[0][v].y});
        }
    }
    if (mesh->mMaterialIndex < scene->mNumMaterials) {
        const aiMaterial* material = scene->mMaterials[mesh->mMaterialIndex];
        aiString name;
        material->Get(AI_MATKEY_NAME, name);
        out.materialName = name.C_Str();
        // Assimp gives this name to a material it makes up itself, so a mesh that carries it
        // counts as having none.
        out.hasMaterial = out.materialName != AI_DEFAULT_MATERIAL_NAME;
        out.diffuseFile = texture(material, aiTextureType_DIFFUSE);
        out.bumpFile = texture(material, aiTextureType_HEIGHT);
        out.transparentFile = texture(material, aiTextureType_OPACITY);
    }
    return out;
}

// Fills `out` and its whole subtree. `byName` stores plain pointers, so `out` must already sit at
// its final address; the callers ensure this by creating each node on the heap first.
void convertNode(const aiScene* scene, const aiNode* in, moFbxNode& out,
                 std::map<std::string, moFbxNode*>& byName, const std::string& folder) {
    out.name = in->mName.C_Str();
    // A later node of the same name replaces the earlier one here, so animation keys go to the
    // last one converted.
    byName[out.name] = &out;
    aiVector3D scaling, position;
    aiQuaternion rotation;
    in->mTransformation.Decompose(scaling, rotation, position);
    out.translation = vec(position);
    out.scaling = vec(scaling);
    // A rest pose has no key before it, so the angles stay as atan2 gives them.
    out.rotation =
        moFbxFile::toEulerDegrees({rotation.w, rotation.x, rotation.y, rotation.z}, nullptr);
    // The first match decides the kind: a node that shares its name with a camera or a light gets
    // no meshes, even if it lists some.
    if (findCamera(scene, in->mName) != nullptr) {
        out.kind = moFbxNode::Kind::camera;
        aiString target;
        if (in->mMetaData != nullptr && in->mMetaData->Get("LookAtTarget", target))
            out.cameraTarget = target.C_Str();
    } else if (const aiLight* light = findLight(scene, in->mName)) {
        out.kind = moFbxNode::Kind::light;
        out.lightColor = {light->mColorDiffuse.r, light->mColorDiffuse.g, light->mColorDiffuse.b};
    } else if (in->mNumMeshes > 0) {
        out.kind = moFbxNode::Kind::mesh;
        for (unsigned i = 0; i < in->mNumMeshes; ++i) {
            if (in->mMeshes[i] < scene->mNumMeshes)
                out.meshes.push_back(convertMesh(scene, scene->mMeshes[in->mMeshes[i]], folder));
        }
    }
    for (unsigned i = 0; i < in->mNumChildren; ++i) {
        out.children.push_back(std::make_unique<moFbxNode>());
        convertNode(scene, in->mChildren[i], *out.children.back(), byName, folder);
    }
}

// The nine channels of a node in one take, from the reader's separate
// position, rotation and scaling keys (which share their times in our files).
void readChannel(const aiNodeAnim* channel, moFbxNode& node) {
    // Curves 0 to 2 take the translation, 3 to 5 the rotation and 6 to 8 the scaling, the order
    // moFbxNode states. Keys are appended, so the frames follow the order of the reader's keys.
    for (int axis = 0; axis < 3; ++axis) {
        for (unsigned k = 0; k < channel->mNumPositionKeys; ++k) {
            node.curves[axis].frames.push_back(channel->mPositionKeys[k].mTime);
            node.curves[axis].values.push_back(channel->mPositionKeys[k].mValue[axis]);
        }
        for (unsigned k = 0; k < channel->mNumScalingKeys; ++k) {
            node.curves[6 + axis].frames.push_back(channel->mScalingKeys[k].mTime);
            node.curves[6 + axis].values.push_back(channel->mScalingKeys[k].mValue[axis]);
        }
    }
    std::array<double, 3> previous{};
    for (unsigned k = 0; k < channel->mNumRotationKeys; ++k) {
        const aiQuaternion& q = channel->mRotationKeys[k].mValue;
        // The first key has nothing to follow, and `previous` still holds zeros then, so null is
        // passed.
        const std::array<double, 3> euler =
            moFbxFile::toEulerDegrees({q.w, q.x, q.y, q.z}, k == 0 ? nullptr : &previous);
        // Keeping the adjusted angles lets a turn run on past 180 degrees: raw angles of 170, -170
        // and -150 become 170, 190 and 210, and a curve through them does not spin back.
        previous = euler;
        for (int axis = 0; axis < 3; ++axis) {
            node.curves[3 + axis].frames.push_back(channel->mRotationKeys[k].mTime);
            node.curves[3 + axis].values.push_back(static_cast<float>(euler[axis]));
        }
    }
}

} // namespace

// Goes through the rotation matrix and reads the angles from its entries. The formulas hold for a
// quaternion of unit length; q is not normalised here.
std::array<double, 3> moFbxFile::toEulerDegrees(const std::array<double, 4>& q,
                                                const std::array<double, 3>* previous) {
    const double w = q[0], x = q[1], y = q[2], z = q[3];
    // The rotation matrix (column vectors), R = Rz * Ry * Rx.
    const double r00 = 1 - 2 * (y * y + z * z), r01 = 2 * (x * y - w * z);
    const double r10 = 2 * (x * y + w * z), r11 = 1 - 2 * (x * x + z * z);
    const double r20 = 2 * (x * z - w * y), r21 = 2 * (y * z + w * x);
    const double r22 = 1 - 2 * (x * x + y * y);
    std::array<double, 3> e{};
    // atan2 keeps the angle about y exact near +-90 degrees, where asin loses
    // half the digits.
    const double cosY = std::sqrt(r00 * r00 + r10 * r10);
    // cosY is a square root and so never negative, which keeps this angle between -90 and 90
    // degrees.
    e[1] = std::atan2(-r20, cosY);
    // Both other angles come from entries that carry cosY as a factor. When it vanishes, atan2
    // would see little but rounding noise, so the other branch reads z from entries without that
    // factor.
    if (cosY > 1e-6) {
        e[0] = std::atan2(r21, r22);
        e[2] = std::atan2(r10, r00);
    } else { // gimbal lock: put the whole turn about z
        e[0] = 0.0;
        e[2] = std::atan2(-r01, r11);
    }
    for (double& angle : e)
        angle *= degreesPerRadian;
    // Adding whole turns leaves the rotation the same. With a previous angle of 170 and a new one
    // of -175 the difference is -345, so 360 is added and the result is 185.
    if (previous != nullptr) {
        for (int i = 0; i < 3; ++i) {
            while (e[i] - (*previous)[i] > 180.0)
                e[i] -= 360.0;
            while (e[i] - (*previous)[i] < -180.0)
                e[i] += 360.0;
        }
    }
    return e;
}

namespace {

// Carries a finished read, failed or not, from the reading thread to open.
struct moFbxRead {
    moFbxFile file;
    bool ok = false;
    std::string error;
};

moReadAhead<moFbxRead>& readAheads() {
    static moReadAhead<moFbxRead> reads;
    return reads;
}

} // namespace

void moFbxFile::readAhead(const std::string& path) {
    // The lambda holds its own copy of the path and fills its own moFbxRead, so the thread depends
    // on nothing of the caller's.
    readAheads().start(path, [path] {
        moFbxRead read;
        read.ok = read.file.read(path, read.error);
        return read;
    });
}

void moFbxFile::dropReadAhead() {
    readAheads().clear();
}

bool moFbxFile::open(const std::string& path, std::string& error) {
    // A failed read ahead is answered with its stored error and not tried again. It also replaces
    // this object's contents with an empty scene, whereas a failing direct read leaves the earlier
    // contents in place.
    if (std::optional<moFbxRead> ahead = readAheads().take(path)) {
        *this = std::move(ahead->file);
        error = std::move(ahead->error);
        return ahead->ok;
    }
    return read(path, error);
}

bool moFbxFile::read(const std::string& path, std::string& error) {
    // The reader takes the whole file and several times its size: a folder,
    // a device or a file beyond any scene of ours is refused first, and so
    // is a file whose arrays claim more values than they hold (a missing
    // file is left to the reader's own message).
    constexpr std::uint64_t maxBytes = 256u << 20;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        // The buffer lives only in this block, so its memory is free again before Assimp loads the
        // file for itself.
        std::vector<unsigned char> bytes;
        if (!moReadWholeFile(path, maxBytes, bytes, error) ||
            !moCheckFbxArrays(bytes.data(), bytes.size(), error))
            return false;
    }
    // The importer owns the scene and frees it when this function returns, so everything kept must
    // be copied out before then.
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate);
    if (scene == nullptr || scene->mRootNode == nullptr) {
        error = importer.GetErrorString();
        if (error.empty())
            error = "not a scene file";
        return false;
    }
    moFbxNode root;
    std::map<std::string, moFbxNode*> byName;
    // The reader's own top node stands for the file's root: its children are
    // the file's top-level nodes.
    for (unsigned i = 0; i < scene->mRootNode->mNumChildren; ++i) {
        root.children.push_back(std::make_unique<moFbxNode>());
        convertNode(scene, scene->mRootNode->mChildren[i], *root.children.back(), byName,
                    std::filesystem::path(path).parent_path().string());
    }
    std::vector<std::string> takes;
    for (unsigned a = 0; a < scene->mNumAnimations; ++a) {
        const aiAnimation* animation = scene->mAnimations[a];
        takes.emplace_back(animation->mName.C_Str());
        // Only the last take supplies keys and the stop time; the earlier ones just add their
        // names and raise takeNodeCount.
        const bool current = a + 1 == scene->mNumAnimations;
        for (unsigned c = 0; c < animation->mNumChannels; ++c) {
            const auto it = byName.find(animation->mChannels[c]->mNodeName.C_Str());
            // Channels can name a node that was not converted, such as the reader's own top node;
            // they are skipped.
            if (it == byName.end())
                continue;
            ++it->second->takeNodeCount;
            if (current)
                readChannel(animation->mChannels[c], *it->second);
        }
        // The duration is in ticks: 250 ticks at 25 per second end at 10 seconds. A rate of zero
        // means the file states none, and stopSeconds_ keeps its value.
        if (current && animation->mTicksPerSecond > 0.0)
            stopSeconds_ = animation->mDuration / animation->mTicksPerSecond;
    }
    root_ = std::move(root);
    takeNames_ = std::move(takes);
    return true;
}
