// Meshes: uploaded when their version changes, culled against the view, drawn lit and instanced:
// one call for every run of submeshes that shares its indices and texture, whatever the colours and
// places of the meshes that have it.
#include "engine/render/gl/renderer_impl.h"

#include <algorithm>
#include <cstddef>
#include "engine/core/node.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/mesh_filter.h"
#include "engine/render/mesh_renderer.h"

namespace rp::gl {

void Renderer::Impl::FreeMesh(GpuMesh& m) {
  glDeleteBuffers(1, &m.vbo);
  glDeleteBuffers(1, &m.ibo);
  glDeleteVertexArrays(1, &m.vao);
  m.vao = m.vbo = m.ibo = 0;
}

GpuMesh* Renderer::Impl::Upload(const std::shared_ptr<Mesh>& mesh) {
  GpuMesh& g = meshes[mesh.get()];
  g.lastUsed = frame;
  auto held = g.mesh.lock();
  if (held == mesh && g.version == mesh->version()) return g.vao ? &g : nullptr;
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
  }
  g.mesh = mesh;
  g.version = mesh->version();
  stats->meshUploads++;
  const Mesh& m = *mesh;
  size_t n = m.vertexCount();
  std::vector<MeshVertex> v(n);
  for (size_t i = 0; i < n; ++i) {
    v[i].pos = m.vertices()[i];
    v[i].normal = i < m.normals().size() ? m.normals()[i] : glm::vec3(0, 0, -1);
    v[i].uv = i < m.uv().size() ? m.uv()[i] : glm::vec2(0);
  }
  std::vector<uint32_t> indices;
  g.ranges.clear();
  for (int s = 0; s < m.subMeshCount(); ++s) {
    const auto& idx = m.GetIndices(s);
    g.ranges.emplace_back(uint32_t(indices.size()), uint32_t(idx.size()));
    indices.insert(indices.end(), idx.begin(), idx.end());
  }
  GLenum usage = m.isDynamic() ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(MeshVertex)), v.data(), usage);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(), usage);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, pos));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, normal));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, uv));
  // The instance's attributes come from the frame's instance buffer, pointed at per draw.
  for (GLuint a = kFirstInstanceAttribute; a <= kLastInstanceAttribute; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  return &g;
}

void Renderer::Impl::UseMeshes(const glm::mat4& vp) {
  Flush();
  glUseProgram(meshProgram.id);
  glUniformMatrix4fv(meshProgram.Uniform("uViewProj"), 1, GL_FALSE, &vp[0][0]);
  // From the upper left, in front of the board (towards the camera is -z).
  glm::vec3 toLight = glm::normalize(glm::vec3(-0.55f, 0.8f, -0.75f));
  glUniform3fv(meshProgram.Uniform("uToLight"), 1, &toLight[0]);
  glUniform3fv(meshProgram.Uniform("uEye"), 1, &eye[0]);
  glUniform1i(meshProgram.Uniform("uTexture"), 0);
  glActiveTexture(GL_TEXTURE0);
}

void Renderer::Impl::QueueMesh(const MeshDraw& d) {
  GpuMesh* g = Upload(*d.mesh);
  if (!g) return;
  const auto& materials = d.renderer->sharedMaterials;
  // Submesh i takes material i; submeshes past the list take the last material.
  auto materialOf = [&materials](size_t s) {
    return materials.empty() ? nullptr : materials[std::min(s, materials.size() - 1)].get();
  };
  for (size_t s = 0; s < g->ranges.size(); ++s) {
    if (g->ranges[s].second == 0) continue;
    const Material* mat = materialOf(s);
    // Submeshes lie one after another in the index buffer, so a run of them under one material
    // (a rounded cube's three faces) is one draw: the driver bins and sets up one call, not three.
    uint32_t first = g->ranges[s].first, count = g->ranges[s].second;
    while (s + 1 < g->ranges.size() && materialOf(s + 1) == mat && g->ranges[s + 1].first == first + count) {
      count += g->ranges[++s].second;
    }
    bool textured = mat && !mat->texture.empty();
    GLuint texture = textured ? Sprite(mat->texture).id : white;
    MeshInstance instance{d.model, mat ? mat->color : Color(1), mat ? mat->glossiness : 0.5f};
    // The groups keep the order in which they were first met; a frame has a few of them.
    auto group = std::find_if(meshGroups.begin(), meshGroups.end(), [&](const MeshGroup& m) {
      return m.mesh == g && m.first == first && m.count == count && m.texture == texture && m.textured == textured;
    });
    if (group == meshGroups.end()) {
      meshGroups.push_back({g, first, count, texture, textured, {}});
      group = std::prev(meshGroups.end());
    }
    group->instances.push_back(instance);
  }
  stats->meshes++;
}

void Renderer::Impl::FlushMeshes() {
  if (meshGroups.empty()) return;
  // Every instance of the flush in one upload, each group drawn from its stretch of it.
  instanceData.clear();
  for (const MeshGroup& m : meshGroups) instanceData.insert(instanceData.end(), m.instances.begin(), m.instances.end());
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceData.size() * sizeof(MeshInstance)), instanceData.data(), GL_STREAM_DRAW);
  size_t at = 0;
  GLuint bound = 0;
  int useTexture = -1;
  for (const MeshGroup& m : meshGroups) {
    glBindVertexArray(m.mesh->vao);
    auto offset = [&](size_t field) { return (void*)(uintptr_t(at * sizeof(MeshInstance) + field)); };
    for (GLuint c = 0; c < 4; ++c)
      glVertexAttribPointer(kFirstInstanceAttribute + c, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                            offset(offsetof(MeshInstance, model) + c * sizeof(glm::vec4)));
    glVertexAttribPointer(kFirstInstanceAttribute + 4, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance), offset(offsetof(MeshInstance, color)));
    glVertexAttribPointer(kFirstInstanceAttribute + 5, 1, GL_FLOAT, GL_FALSE, sizeof(MeshInstance), offset(offsetof(MeshInstance, gloss)));
    if (m.texture != bound) {
      glBindTexture(GL_TEXTURE_2D, m.texture);
      bound = m.texture;
    }
    if (int(m.textured) != useTexture) {
      useTexture = int(m.textured);
      glUniform1f(meshProgram.Uniform("uUseTexture"), m.textured ? 1.0f : 0.0f);
    }
    glDrawElementsInstanced(GL_TRIANGLES, GLsizei(m.count), GL_UNSIGNED_INT, (void*)(uintptr_t(m.first) * sizeof(uint32_t)),
                            GLsizei(m.instances.size()));
    stats->drawCalls++;
    at += m.instances.size();
  }
  meshGroups.clear();
}

bool Renderer::Impl::IsTransparent(MeshRenderer* r) {
  for (auto& m : r->sharedMaterials)
    if (m && m->color.a < 0.999f) return true;
  return false;
}

void Renderer::Impl::CollectMesh(Node* n, const glm::mat4& m) {
  auto* r = n->GetComponent<MeshRenderer>();
  if (!r || !r->enabled()) return;
  auto* f = n->GetComponent<MeshFilter>();
  if (!f || !f->mesh || f->mesh->vertexCount() == 0) return;
  // Out of sight costs nothing: the skin templates wait far off the board.
  if (!frustum.InView(f->mesh->bounds().Transformed(m))) {
    stats->culled++;
    return;
  }
  glm::vec4 view = viewProj * m[3];
  draws.push_back({m, r, &f->mesh, view.w, IsTransparent(r)});
}

}  // namespace rp::gl
