/*
 * Turns a scene description into the tree of records that makes up an FBX document, ready for a
 * binary or ASCII writer. Objects get number ids from one running counter that is handed by
 * reference through the helpers, and they go into a flat Objects record. How they belong together
 * is told only by the Connections record, which links a child id to a parent id ("OO") or to a
 * named property of the parent ("OP"). Materials come first, then models with their attributes and
 * geometry, then takes, because later steps look up the ids given out by earlier ones.
 */
#include "fbx/FbxScene.h"

#include <cstdint>

namespace {

using Id = std::int64_t;

// P: name, type, label, flags, values... in a Properties70 block.
FbxNode property(const std::string& name, const std::string& type, const std::string& label,
                 const std::string& flags, std::vector<FbxProperty> values) {
    // The four leading strings are fixed and the values follow them. The C++ type of each value
    // picks the variant alternative that is stored, which is why callers spell out std::int32_t,
    // Id or a double such as 1.0.
    std::vector<FbxProperty> all = {name, type, label, flags};
    all.insert(all.end(), values.begin(), values.end());
    return FbxNode("P", std::move(all));
}

// Uses the property's name as its type too, as FBX does for "Lcl Translation", "Lcl Rotation" and
// "Lcl Scaling"; other vectors need property() with a type of their own.
FbxNode vector3(const std::string& name, const std::array<double, 3>& v) {
    return property(name, name, "", "A", {v[0], v[1], v[2]});
}

FbxNode headerExtension() {
    FbxNode header("FBXHeaderExtension");
    header.add("FBXHeaderVersion", {std::int32_t{1003}});
    header.add("FBXVersion", {std::int32_t{7400}});
    header.add("Creator", {std::string("morrowlight scene tools")});
    return header;
}

FbxNode globalSettings() {
    FbxNode settings("GlobalSettings");
    settings.add("Version", {std::int32_t{1000}});
    // This must stay the last child of the settings: buildFbxDocument finds it with
    // children.back() to add the time span once the takes are known.
    FbxNode& p = settings.add("Properties70");
    // Axes are numbered from 0 for x, so this says y up, which agrees with the camera's UpVector
    // below.
    p.children.push_back(property("UpAxis", "int", "Integer", "", {std::int32_t{1}}));
    p.children.push_back(property("UpAxisSign", "int", "Integer", "", {std::int32_t{1}}));
    p.children.push_back(property("FrontAxis", "int", "Integer", "", {std::int32_t{2}}));
    p.children.push_back(property("FrontAxisSign", "int", "Integer", "", {std::int32_t{1}}));
    p.children.push_back(property("CoordAxis", "int", "Integer", "", {std::int32_t{0}}));
    p.children.push_back(property("CoordAxisSign", "int", "Integer", "", {std::int32_t{1}}));
    p.children.push_back(property("UnitScaleFactor", "double", "Number", "", {1.0}));
    p.children.push_back(property("TimeMode", "enum", "", "", {std::int32_t{11}})); // 24 fps
    return settings;
}

// Adds a texture record and ties it to the property of the material that channel names, such as
// "DiffuseColor".
void addTexture(FbxNode& objects, FbxNode& connections, Id& next, Id material,
                const std::string& file, const std::string& channel) {
    // A material without this map gets no record and uses up no id.
    if (file.empty())
        return;
    const Id id = next++;
    // The id in the name keeps textures of the same channel apart, as in "DiffuseColor_2000001".
    // The reference points into objects.children, so it holds only until the next add to objects;
    // the same goes for the other records built this way.
    FbxNode& texture =
        objects.add("Texture", {id, FbxObjectName{"Texture", channel + "_" + std::to_string(id)},
                                std::string("")});
    texture.add("Type", {std::string("TextureVideoClip")});
    texture.add("Version", {std::int32_t{202}});
    texture.add("TextureName", {FbxObjectName{"Texture", channel + "_" + std::to_string(id)}});
    texture.add("FileName", {file});
    texture.add("RelativeFilename", {file});
    // "OP" links to a property: the texture feeds the material's channel and is not a plain child
    // of the material.
    connections.add("C", {std::string("OP"), id, material, channel});
}

// Adding 0.5 before the cast rounds to the nearest tick instead of cutting off, which holds for
// times from zero up. It keeps a quotient such as 7 / 24 from landing one tick low.
std::int64_t ticks(double seconds) {
    return static_cast<std::int64_t>(seconds * static_cast<double>(fbxTicksPerSecond) + 0.5);
}

// The camera or light attribute of a model.
void addAttribute(FbxNode& objects, FbxNode& connections, Id& next, Id model,
                  const FbxModelData& data) {
    // Anything that isn't a camera is written as a light, so callers must pass only these two
    // kinds.
    const bool camera = data.kind == FbxModelData::Kind::camera;
    const Id id = next++;
    FbxNode& node = objects.add("NodeAttribute", {id, FbxObjectName{"NodeAttribute", data.name},
                                                  std::string(camera ? "Camera" : "Light")});
    FbxNode& p = node.add("Properties70");
    if (camera) {
        // Fixed values in the attribute's own space; where the camera stands comes from the
        // transformation of its model, and what it looks at from the model's LookAtTarget.
        p.children.push_back(property("Position", "Vector", "", "A", {0.0, 0.0, 0.0}));
        p.children.push_back(property("UpVector", "Vector", "", "A", {0.0, 1.0, 0.0}));
        p.children.push_back(property("InterestPosition", "Vector", "", "A", {0.0, 0.0, 1.0}));
        node.add("TypeFlags", {std::string("Camera")});
    } else {
        p.children.push_back(
            property("Color", "Color", "", "A", {data.color[0], data.color[1], data.color[2]}));
        // Assimp multiplies the colour by Intensity / 100.
        p.children.push_back(property("Intensity", "Number", "", "A", {100.0}));
        p.children.push_back(property("LightType", "enum", "", "", {std::int32_t{0}}));
        node.add("TypeFlags", {std::string("Light")});
    }
    node.add("GeometryVersion", {std::int32_t{124}});
    // Without this link the attribute would belong to no model and the model would have no camera
    // or light data.
    connections.add("C", {std::string("OO"), id, model});
}

// An animation stack with its one layer, a curve node per transformation
// part and a curve per channel.
void addTake(FbxNode& objects, FbxNode& connections, Id& next, const FbxTakeData& take,
             const std::vector<Id>& modelIds) {
    // The links run upwards: a curve drives one axis of a curve node, the curve node drives one
    // property of a model and also sits in the layer, and the layer belongs to the stack.
    const Id stackId = next++, layerId = next++;
    FbxNode& stack = objects.add("AnimationStack",
                                 {stackId, FbxObjectName{"AnimStack", take.name}, std::string("")});
    FbxNode& sp = stack.add("Properties70");
    sp.children.push_back(property("LocalStart", "KTime", "Time", "", {std::int64_t{0}}));
    sp.children.push_back(property("LocalStop", "KTime", "Time", "", {ticks(take.stopSeconds)}));
    sp.children.push_back(property("ReferenceStart", "KTime", "Time", "", {std::int64_t{0}}));
    sp.children.push_back(
        property("ReferenceStop", "KTime", "Time", "", {ticks(take.stopSeconds)}));
    objects
        .add("AnimationLayer", {layerId, FbxObjectName{"AnimLayer", "Base Layer"}, std::string("")})
        .forceBlock = true;
    connections.add("C", {std::string("OO"), layerId, stackId});
    static const char* parts[3] = {"T", "R", "S"};
    static const char* partProperties[3] = {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"};
    static const char* axes[3] = {"d|X", "d|Y", "d|Z"};
    for (const FbxModelAnimation& animation : take.models) {
        // Skips an animation whose model index is out of range, as there is no id to link its
        // curves to.
        if (animation.model < 0 || static_cast<std::size_t>(animation.model) >= modelIds.size())
            continue;
        const Id model = modelIds[static_cast<std::size_t>(animation.model)];
        std::vector<std::int64_t> times;
        // Frames count at 24 per second, matching the TimeMode in the settings: frame 12 is half a
        // second. All nine channels share these times, so each is expected to hold one value per
        // frame.
        for (double frame : animation.frames)
            times.push_back(ticks(frame / 24.0));
        for (int part = 0; part < 3; ++part) {
            const Id curveNodeId = next++;
            FbxNode& curveNode = objects.add(
                "AnimationCurveNode",
                {curveNodeId, FbxObjectName{"AnimCurveNode", parts[part]}, std::string("")});
            FbxNode& cp = curveNode.add("Properties70");
            for (int axis = 0; axis < 3; ++axis) {
                // The nine channels lie as translation, rotation, scaling, each x, y, z: rotation
                // about y is 1 * 3 + 1 = 4. The first key doubles as the resting value, with 0 for
                // a channel without keys.
                const auto& values = animation.values[static_cast<std::size_t>(part * 3 + axis)];
                cp.children.push_back(property(axes[axis], "Number", "", "A",
                                               {values.empty() ? 0.0 : double(values[0])}));
            }
            connections.add("C", {std::string("OO"), curveNodeId, layerId});
            // The same curve node is linked twice: to the layer as a member and to the model's
            // property as its driver.
            connections.add(
                "C", {std::string("OP"), curveNodeId, model, std::string(partProperties[part])});
            for (int axis = 0; axis < 3; ++axis) {
                const auto& values = animation.values[static_cast<std::size_t>(part * 3 + axis)];
                const Id curveId = next++;
                // This add may move the records in objects, so curveNode must not be used from
                // here on; its id is enough for the link.
                FbxNode& curve = objects.add(
                    "AnimationCurve", {curveId, FbxObjectName{"AnimCurve", ""}, std::string("")});
                curve.add("Default", {values.empty() ? 0.0 : double(values[0])});
                curve.add("KeyVer", {std::int32_t{4008}});
                curve.add("KeyTime", {times});
                curve.add("KeyValueFloat", {values});
                curve.add("KeyAttrFlags", {std::vector<std::int32_t>{0x00000104}}); // linear
                curve.add("KeyAttrDataFloat", {std::vector<float>{0, 0, 0, 0}});
                // All keys share the single set of attributes above, so its count is the number of
                // keys: 10 for a curve of ten frames.
                curve.add("KeyAttrRefCount",
                          {std::vector<std::int32_t>{static_cast<std::int32_t>(times.size())}});
                connections.add("C",
                                {std::string("OP"), curveId, curveNodeId, std::string(axes[axis])});
            }
        }
    }
}

} // namespace

// Assembles the top-level records in file order. Objects and Connections are filled side by side
// as local nodes and moved in near the end, after the takes have added to both.
std::vector<FbxNode> buildFbxDocument(const FbxSceneData& scene) {
    std::vector<FbxNode> top;
    top.push_back(headerExtension());
    // Has to stay at index 1, where the time span is added later.
    top.push_back(globalSettings());
    FbxNode documents("Documents");
    documents.add("Count", {std::int32_t{1}});
    FbxNode& document =
        documents.add("Document", {Id{1000000}, std::string("Scene"), std::string("Scene")});
    // Id 0 stands for the scene root; models without a parent are linked to it.
    document.add("RootNode", {Id{0}});
    top.push_back(std::move(documents));
    top.emplace_back("References").forceBlock = true;
    FbxNode definitions("Definitions");
    definitions.add("Version", {std::int32_t{100}});
    top.push_back(std::move(definitions));

    FbxNode objects("Objects");
    FbxNode connections("Connections");
    // Starts above the document's own id, so the two can't clash. With one material that has only
    // a diffuse file, the material gets 2000000, its texture 2000001 and the first model 2000002.
    Id next = 2000000;
    // Keeps the scene's order, so a material index in a model is also an index here.
    std::vector<Id> materialIds;
    for (const FbxMaterialData& material : scene.materials) {
        const Id id = next++;
        materialIds.push_back(id);
        FbxNode& node = objects.add(
            "Material", {id, FbxObjectName{"Material", material.name}, std::string("")});
        node.add("Version", {std::int32_t{102}});
        node.add("ShadingModel", {std::string("phong")});
        node.add("MultiLayer", {std::int32_t{0}});
        FbxNode& p = node.add("Properties70");
        p.children.push_back(property("DiffuseColor", "Color", "", "A", {0.8, 0.8, 0.8}));
        addTexture(objects, connections, next, id, material.diffuseFile, "DiffuseColor");
        addTexture(objects, connections, next, id, material.bumpFile, "Bump");
        addTexture(objects, connections, next, id, material.transparentFile, "TransparentColor");
    }

    // Ids for all models are given out before any is written, so modelIds runs parallel to
    // scene.models for the parent links and the takes.
    std::vector<Id> modelIds;
    for (std::size_t i = 0; i < scene.models.size(); ++i)
        modelIds.push_back(next++);
    for (std::size_t i = 0; i < scene.models.size(); ++i) {
        const FbxModelData& model = scene.models[i];
        const Id id = modelIds[i];
        const bool isMesh = model.kind == FbxModelData::Kind::mesh;
        const char* type = isMesh                                     ? "Mesh"
                           : model.kind == FbxModelData::Kind::camera ? "Camera"
                           : model.kind == FbxModelData::Kind::light  ? "Light"
                                                                      : "Null";
        FbxNode& node =
            objects.add("Model", {id, FbxObjectName{"Model", model.name}, std::string(type)});
        node.add("Version", {std::int32_t{232}});
        FbxNode& p = node.add("Properties70");
        p.children.push_back(vector3("Lcl Translation", model.translation));
        p.children.push_back(vector3("Lcl Rotation", model.rotation));
        p.children.push_back(vector3("Lcl Scaling", model.scaling));
        // Written as a user property ("U"), which Assimp hands on in the node's metadata.
        if (!model.lookAtTarget.empty())
            p.children.push_back(
                property("LookAtTarget", "KString", "", "U", {model.lookAtTarget}));
        node.add("Shading", {true});
        node.add("Culling", {std::string("CullingOff")});
        // A parent counts only if it comes earlier in the list; a negative, later or own index
        // puts the model under the root. This rules out cycles, but callers must list parents
        // before their children.
        const Id parent = model.parent >= 0 && static_cast<std::size_t>(model.parent) < i
                              ? modelIds[static_cast<std::size_t>(model.parent)]
                              : Id{0};
        connections.add("C", {std::string("OO"), id, parent});

        if (model.kind == FbxModelData::Kind::camera || model.kind == FbxModelData::Kind::light)
            addAttribute(objects, connections, next, id, model);
        if (isMesh) {
            const FbxMeshData& mesh = model.mesh;
            const Id geometryId = next++;
            FbxNode& geometry =
                objects.add("Geometry", {geometryId, FbxObjectName{"Geometry", model.name},
                                         std::string("Mesh")});
            std::vector<double> points;
            for (const auto& c : mesh.controlPoints)
                points.insert(points.end(), c.begin(), c.end());
            std::vector<std::int32_t> indices;
            for (const auto& polygon : mesh.polygons) {
                // FBX marks the end of a polygon by inverting the bits of its last index: the quad
                // 0, 1, 2, 3 is stored as 0, 1, 2, -4.
                for (std::size_t k = 0; k < polygon.size(); ++k)
                    indices.push_back(k + 1 == polygon.size() ? ~polygon[k] : polygon[k]);
            }
            geometry.add("Vertices", {std::move(points)});
            geometry.add("PolygonVertexIndex", {std::move(indices)});
            geometry.add("GeometryVersion", {std::int32_t{124}});
            // Built apart and appended after the elements it lists, since a reference to it inside
            // geometry would not survive the adds below.
            FbxNode layer("Layer", {std::int32_t{0}});
            layer.add("Version", {std::int32_t{100}});
            if (!mesh.normals.empty()) {
                FbxNode& normals = geometry.add("LayerElementNormal", {std::int32_t{0}});
                normals.add("Version", {std::int32_t{101}});
                normals.add("Name", {std::string("")});
                // One normal for each polygon corner, in the order of PolygonVertexIndex and
                // without an index of its own, so mesh.normals must hold as many entries as there
                // are corners.
                normals.add("MappingInformationType", {std::string("ByPolygonVertex")});
                normals.add("ReferenceInformationType", {std::string("Direct")});
                std::vector<double> values;
                for (const auto& n : mesh.normals)
                    values.insert(values.end(), n.begin(), n.end());
                normals.add("Normals", {std::move(values)});
                FbxNode& element = layer.add("LayerElement");
                element.add("Type", {std::string("LayerElementNormal")});
                element.add("TypedIndex", {std::int32_t{0}});
            }
            if (!mesh.uvs.empty()) {
                FbxNode& uvs = geometry.add("LayerElementUV", {std::int32_t{0}});
                uvs.add("Version", {std::int32_t{101}});
                uvs.add("Name", {std::string("map1")});
                uvs.add("MappingInformationType", {std::string("ByPolygonVertex")});
                uvs.add("ReferenceInformationType", {std::string("IndexToDirect")});
                std::vector<double> values;
                std::vector<std::int32_t> uvIndex;
                // The index simply counts 0, 1, 2 and so on, since the UVs already come one per
                // corner; equal ones are not merged.
                for (std::size_t k = 0; k < mesh.uvs.size(); ++k) {
                    values.insert(values.end(), mesh.uvs[k].begin(), mesh.uvs[k].end());
                    uvIndex.push_back(static_cast<std::int32_t>(k));
                }
                uvs.add("UV", {std::move(values)});
                uvs.add("UVIndex", {std::move(uvIndex)});
                FbxNode& element = layer.add("LayerElement");
                element.add("Type", {std::string("LayerElementUV")});
                element.add("TypedIndex", {std::int32_t{0}});
            }
            // Without a valid first material the geometry gets no material layer, and
            // moreMaterials and polygonMaterials are left out as well.
            if (model.material >= 0 &&
                static_cast<std::size_t>(model.material) < materialIds.size()) {
                FbxNode& materials = geometry.add("LayerElementMaterial", {std::int32_t{0}});
                materials.add("Version", {std::int32_t{101}});
                materials.add("Name", {std::string("")});
                // One material for all, or one per polygon (0 = `material`,
                // 1 … = `moreMaterials`).
                const bool perPolygon = !model.polygonMaterials.empty();
                materials.add("MappingInformationType",
                              {std::string(perPolygon ? "ByPolygon" : "AllSame")});
                materials.add("ReferenceInformationType", {std::string("IndexToDirect")});
                // These numbers are slots among the materials linked to this model, not indices
                // into scene.materials. With polygonMaterials {0, 1, 1} the first polygon takes
                // `material` and the others the first of moreMaterials.
                materials.add("Materials",
                              {perPolygon ? model.polygonMaterials : std::vector<std::int32_t>{0}});
                FbxNode& element = layer.add("LayerElement");
                element.add("Type", {std::string("LayerElementMaterial")});
                element.add("TypedIndex", {std::int32_t{0}});
                // The order of the links sets the slots, so this one has to come before those of
                // moreMaterials.
                connections.add("C", {std::string("OO"),
                                      materialIds[static_cast<std::size_t>(model.material)], id});
                for (int more : model.moreMaterials) {
                    if (more >= 0 && static_cast<std::size_t>(more) < materialIds.size())
                        connections.add("C", {std::string("OO"),
                                              materialIds[static_cast<std::size_t>(more)], id});
                }
            }
            geometry.children.push_back(std::move(layer));
            connections.add("C", {std::string("OO"), geometryId, id});
        }
    }
    double stop = 0.0;
    for (const FbxTakeData& take : scene.takes)
        addTake(objects, connections, next, take, modelIds);
    // The last take is treated as the current one: its stop time closes the scene's time span and
    // its name goes into Takes below. Without takes the span is empty.
    if (!scene.takes.empty())
        stop = scene.takes.back().stopSeconds;
    // The Properties70 block that globalSettings() left as its last child.
    FbxNode& globals = top[1].children.back();
    globals.children.push_back(property("TimeSpanStart", "KTime", "Time", "", {std::int64_t{0}}));
    globals.children.push_back(property("TimeSpanStop", "KTime", "Time", "", {ticks(stop)}));
    top.push_back(std::move(objects));
    // Keeps the block even for a scene that has no links.
    connections.forceBlock = true;
    top.push_back(std::move(connections));
    FbxNode takes("Takes");
    takes.add("Current", {std::string(scene.takes.empty() ? "" : scene.takes.back().name)});
    // Lists each take again by name and span; the times go through the same ticks() as those of
    // its animation stack, so the two agree exactly.
    for (const FbxTakeData& take : scene.takes) {
        FbxNode& node = takes.add("Take", {take.name});
        node.add("FileName", {take.name + ".tak"});
        node.add("LocalTime", {std::int64_t{0}, ticks(take.stopSeconds)});
        node.add("ReferenceTime", {std::int64_t{0}, ticks(take.stopSeconds)});
    }
    top.push_back(std::move(takes));
    return top;
}
