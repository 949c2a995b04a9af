// The passes of the lit scene for the standard mesh effects, named after the renderer's techniques:
// the ambient pass, the light pass (and its variants for batches with no or one shadowed light) and the
// shadow-map pass, each for static and for skinned meshes,
// with the vertex programs and the skinning of std_mesh.fxh. The light pass's own vertex programs work
// out what is linear or smooth across a face: each vertex's place in the batch's shadow maps and the
// light each light brings it; a pixel then only tests its shadows and takes its albedo.
// The including effect has included "_shared.fx" (the light table) and "std_mesh.fxh" (matrices,
// material colours, vertex programs) before this file, and defines in a glsl block
//     vec4 SurfaceAlbedo(vec2 texCoord)
// the material's diffuse colour (and alpha) at a texture coordinate.

// Depth is compared texel by texel; beyond the map's edge (the white border) nothing casts a shadow.
sampler2D sShadowMap = sampler_state
{
    Texture = <c_tShadowMap>;
    MinFilter = Point;
    MagFilter = Point;
    MipFilter = None;
    AddressU = Border;
    AddressV = Border;
    BorderColor = 0xFFFFFFFF;
};

glsl
{
    // The shadow map keeps 8 bits of depth: a point counts as shadowed from two steps behind the depth
    // stored for it, so no surface shadows itself.
    const float kShadowBias = 2.0 / 255.0;

    // 1 where light `index` of the batch reaches the point at mapPoint in its shadow map (u, v and the
    // light-space depth), 0 where something nearer to the light covers it. Points outside the map, and
    // texels nothing was drawn into (still white), are lit.
    float ShadowFactor(int index, vec3 mapPoint)
    {
        float stored = texture(sShadowMap, mapPoint.xy)[index];
        return (stored >= 1.0 || mapPoint.z - kShadowBias <= stored) ? 1.0 : 0.0;
    }

    // The places of a world point in the batch's three shadow maps. Each light's map is an orthographic
    // projection, a linear function of the position, so the vertex programs work them out and the
    // interpolated values are exact at every pixel.
    void PlaceInShadowMaps(vec3 worldPosition, out vec3 place0, out vec3 place1, out vec3 place2)
    {
        vec4 position = vec4(worldPosition, 1.0);
        place0 = (position * c_axLights[0].mShadowTransform).xyz;
        place1 = (position * c_axLights[1].mShadowTransform).xyz;
        place2 = (position * c_axLights[2].mShadowTransform).xyz;
    }

    // The light each of the batch's lights brings to a vertex with the given normal, before shadows:
    // the cosine between the normal and the way back to the light, times its colour; nothing from the
    // table's entries past c_iNumLights.
    void LightAtVertex(vec3 surfaceNormal, out vec3 light0, out vec3 light1, out vec3 light2)
    {
        vec3 n = normalize(surfaceNormal);
        vec3 light[3];
        for (int i = 0; i < 3; ++i)
        {
            vec3 travel = c_axLights[i].vDirectionWS.xyz;
            float lambert = max(dot(n, -travel) / max(length(travel), 1e-6), 0.0);
            light[i] = i < c_iNumLights ? lambert * c_axLights[i].vLightColor.rgb : vec3(0.0);
        }
        light0 = light[0];
        light1 = light[1];
        light2 = light[2];
    }
}

// The ambient share of the surface's colour, plus what it gives off itself.
fragmentprogram fsAmbientPass
{
    in vec2 vTexCoord;
    void main()
    {
        vec4 albedo = SurfaceAlbedo(vTexCoord);
        FragmentColor = vec4(albedo.rgb * kAmbientFloor + c_vMaterialEmissive.rgb, albedo.a);
    }
}

// The light pass's vertices: as the mesh programs place them, with their places in the batch's shadow maps
// and the light each light brings them. The same position as the ambient pass's program, bit for bit
// (invariant), so that the light pass's depth test finds the surfaces the ambient pass left.
vertexprogram vsLightPassStatic
{
    invariant gl_Position;
    in vec3 aPosition : POSITION;
    in vec3 aNormal : NORMAL;
    in vec2 aTexCoord : TEXCOORD0;
    out vec2 vTexCoord;
    out vec3 vLight0;
    out vec3 vLight1;
    out vec3 vLight2;
    out vec3 vShadowPlace0;
    out vec3 vShadowPlace1;
    out vec3 vShadowPlace2;
    void main()
    {
        vec4 modelPosition = vec4(aPosition, 1.0);
        gl_Position = modelPosition * mWorldViewProjection;
        vec3 worldPosition = (modelPosition * mWorld).xyz;
        vTexCoord = aTexCoord;
        LightAtVertex((vec4(aNormal, 0.0) * mWorld).xyz, vLight0, vLight1, vLight2);
        PlaceInShadowMaps(worldPosition, vShadowPlace0, vShadowPlace1, vShadowPlace2);
    }
}

vertexprogram vsLightPassSkinned
{
    invariant gl_Position;
    in vec3 aPosition : POSITION;
    in vec4 aBoneWeights : BLENDWEIGHT;
    in vec4 aBoneIndices : BLENDINDICES;
    in vec3 aNormal : NORMAL;
    in vec2 aTexCoord : TEXCOORD0;
    out vec2 vTexCoord;
    out vec3 vLight0;
    out vec3 vLight1;
    out vec3 vLight2;
    out vec3 vShadowPlace0;
    out vec3 vShadowPlace1;
    out vec3 vShadowPlace2;
    void main()
    {
        mat4 bone = BlendedBoneMatrix(aBoneWeights, aBoneIndices);
        vec4 modelPosition = vec4(aPosition, 1.0) * bone;
        gl_Position = modelPosition * mWorldViewProjection;
        vec3 worldPosition = (modelPosition * mWorld).xyz;
        vTexCoord = aTexCoord;
        LightAtVertex((vec4(aNormal, 0.0) * bone * mWorld).xyz, vLight0, vLight1, vLight2);
        PlaceInShadowMaps(worldPosition, vShadowPlace0, vShadowPlace1, vShadowPlace2);
    }
}

// What the batch's lights add to the surface's colour: each light's share where its shadow map lets it
// through.
fragmentprogram fsLightPass
{
    in vec2 vTexCoord;
    in vec3 vLight0;
    in vec3 vLight1;
    in vec3 vLight2;
    in vec3 vShadowPlace0;
    in vec3 vShadowPlace1;
    in vec3 vShadowPlace2;
    void main()
    {
        vec4 albedo = SurfaceAlbedo(vTexCoord);
        vec3 light = vLight0 * ShadowFactor(0, vShadowPlace0) + vLight1 * ShadowFactor(1, vShadowPlace1) +
                     vLight2 * ShadowFactor(2, vShadowPlace2);
        FragmentColor = vec4(albedo.rgb * light, 0.0);
    }
}

// The light pass's variants for a batch whose shadow-casting lights lead it, chosen by the renderer
// by their count: with none (or shadows off) no pixel reads a shadow map, with one only light 0's. The
// lights past the shadowed ones come to the pixel as one sum, which interpolates as their parts do.
vertexprogram vsLightPassStaticNoShadow
{
    invariant gl_Position;
    in vec3 aPosition : POSITION;
    in vec3 aNormal : NORMAL;
    in vec2 aTexCoord : TEXCOORD0;
    out vec2 vTexCoord;
    out vec3 vLightRest;
    void main()
    {
        vec4 modelPosition = vec4(aPosition, 1.0);
        gl_Position = modelPosition * mWorldViewProjection;
        vTexCoord = aTexCoord;
        vec3 light0;
        vec3 light1;
        vec3 light2;
        LightAtVertex((vec4(aNormal, 0.0) * mWorld).xyz, light0, light1, light2);
        vLightRest = light0 + light1 + light2;
    }
}

vertexprogram vsLightPassSkinnedNoShadow
{
    invariant gl_Position;
    in vec3 aPosition : POSITION;
    in vec4 aBoneWeights : BLENDWEIGHT;
    in vec4 aBoneIndices : BLENDINDICES;
    in vec3 aNormal : NORMAL;
    in vec2 aTexCoord : TEXCOORD0;
    out vec2 vTexCoord;
    out vec3 vLightRest;
    void main()
    {
        mat4 bone = BlendedBoneMatrix(aBoneWeights, aBoneIndices);
        vec4 modelPosition = vec4(aPosition, 1.0) * bone;
        gl_Position = modelPosition * mWorldViewProjection;
        vTexCoord = aTexCoord;
        vec3 light0;
        vec3 light1;
        vec3 light2;
        LightAtVertex((vec4(aNormal, 0.0) * bone * mWorld).xyz, light0, light1, light2);
        vLightRest = light0 + light1 + light2;
    }
}

vertexprogram vsLightPassStaticOneShadow
{
    invariant gl_Position;
    in vec3 aPosition : POSITION;
    in vec3 aNormal : NORMAL;
    in vec2 aTexCoord : TEXCOORD0;
    out vec2 vTexCoord;
    out vec3 vLight0;
    out vec3 vLightRest;
    out vec3 vShadowPlace0;
    void main()
    {
        vec4 modelPosition = vec4(aPosition, 1.0);
        gl_Position = modelPosition * mWorldViewProjection;
        vTexCoord = aTexCoord;
        vec3 light1;
        vec3 light2;
        LightAtVertex((vec4(aNormal, 0.0) * mWorld).xyz, vLight0, light1, light2);
        vLightRest = light1 + light2;
        vShadowPlace0 = (vec4((modelPosition * mWorld).xyz, 1.0) * c_axLights[0].mShadowTransform).xyz;
    }
}

vertexprogram vsLightPassSkinnedOneShadow
{
    invariant gl_Position;
    in vec3 aPosition : POSITION;
    in vec4 aBoneWeights : BLENDWEIGHT;
    in vec4 aBoneIndices : BLENDINDICES;
    in vec3 aNormal : NORMAL;
    in vec2 aTexCoord : TEXCOORD0;
    out vec2 vTexCoord;
    out vec3 vLight0;
    out vec3 vLightRest;
    out vec3 vShadowPlace0;
    void main()
    {
        mat4 bone = BlendedBoneMatrix(aBoneWeights, aBoneIndices);
        vec4 modelPosition = vec4(aPosition, 1.0) * bone;
        gl_Position = modelPosition * mWorldViewProjection;
        vTexCoord = aTexCoord;
        vec3 light1;
        vec3 light2;
        LightAtVertex((vec4(aNormal, 0.0) * bone * mWorld).xyz, vLight0, light1, light2);
        vLightRest = light1 + light2;
        vShadowPlace0 = (vec4((modelPosition * mWorld).xyz, 1.0) * c_axLights[0].mShadowTransform).xyz;
    }
}

fragmentprogram fsLightPassNoShadow
{
    in vec2 vTexCoord;
    in vec3 vLightRest;
    void main()
    {
        FragmentColor = vec4(SurfaceAlbedo(vTexCoord).rgb * vLightRest, 0.0);
    }
}

fragmentprogram fsLightPassOneShadow
{
    in vec2 vTexCoord;
    in vec3 vLight0;
    in vec3 vLightRest;
    in vec3 vShadowPlace0;
    void main()
    {
        vec4 albedo = SurfaceAlbedo(vTexCoord);
        FragmentColor = vec4(albedo.rgb * (vLight0 * ShadowFactor(0, vShadowPlace0) + vLightRest), 0.0);
    }
}

// The light-space depth into the channel of the light being drawn, white into the others.
fragmentprogram fsShadowMapPass
{
    void main()
    {
        vec4 depths = vec4(1.0);
        depths[clamp(c_iLightIndex, 0, 2)] = gl_FragCoord.z;
        FragmentColor = depths;
    }
}

technique ambientpass_staticmesh
{
    pass p0
    {
        VertexProgram = vsStaticMesh;
        FragmentProgram = fsAmbientPass;
        ZEnable = true;
        ZWriteEnable = true;
        ZFunc = LessEqual;
        CullMode = CCW;
        AlphaBlendEnable = false;
    }
}

technique ambientpass_skinnedmesh
{
    pass p0
    {
        VertexProgram = vsSkinnedMesh;
        FragmentProgram = fsAmbientPass;
        ZEnable = true;
        ZWriteEnable = true;
        ZFunc = LessEqual;
        CullMode = CCW;
        AlphaBlendEnable = false;
    }
}

technique lightpass_staticmesh
{
    pass p0
    {
        VertexProgram = vsLightPassStatic;
        FragmentProgram = fsLightPass;
        ZEnable = true;
        ZWriteEnable = false;
        ZFunc = LessEqual;
        CullMode = CCW;
        AlphaBlendEnable = true;
        SrcBlend = One;
        DestBlend = One;
        BlendOp = Add;
    }
}

technique lightpass_skinnedmesh
{
    pass p0
    {
        VertexProgram = vsLightPassSkinned;
        FragmentProgram = fsLightPass;
        ZEnable = true;
        ZWriteEnable = false;
        ZFunc = LessEqual;
        CullMode = CCW;
        AlphaBlendEnable = true;
        SrcBlend = One;
        DestBlend = One;
        BlendOp = Add;
    }
}

technique lightpass_shadows0_staticmesh
{
    pass p0
    {
        VertexProgram = vsLightPassStaticNoShadow;
        FragmentProgram = fsLightPassNoShadow;
        ZEnable = true;
        ZWriteEnable = false;
        ZFunc = LessEqual;
        CullMode = CCW;
        AlphaBlendEnable = true;
        SrcBlend = One;
        DestBlend = One;
        BlendOp = Add;
    }
}

technique lightpass_shadows0_skinnedmesh
{
    pass p0
    {
        VertexProgram = vsLightPassSkinnedNoShadow;
        FragmentProgram = fsLightPassNoShadow;
        ZEnable = true;
        ZWriteEnable = false;
        ZFunc = LessEqual;
        CullMode = CCW;
        AlphaBlendEnable = true;
        SrcBlend = One;
        DestBlend = One;
        BlendOp = Add;
    }
}

technique lightpass_shadows1_staticmesh
{
    pass p0
    {
        VertexProgram = vsLightPassStaticOneShadow;
        FragmentProgram = fsLightPassOneShadow;
        ZEnable = true;
        ZWriteEnable = false;
        ZFunc = LessEqual;
        CullMode = CCW;
        AlphaBlendEnable = true;
        SrcBlend = One;
        DestBlend = One;
        BlendOp = Add;
    }
}

technique lightpass_shadows1_skinnedmesh
{
    pass p0
    {
        VertexProgram = vsLightPassSkinnedOneShadow;
        FragmentProgram = fsLightPassOneShadow;
        ZEnable = true;
        ZWriteEnable = false;
        ZFunc = LessEqual;
        CullMode = CCW;
        AlphaBlendEnable = true;
        SrcBlend = One;
        DestBlend = One;
        BlendOp = Add;
    }
}

// Both sides of every face go into the map, so open meshes cast shadows too.
technique shadowmap_staticmesh
{
    pass p0
    {
        VertexProgram = vsStaticMesh;
        FragmentProgram = fsShadowMapPass;
        ZEnable = true;
        ZWriteEnable = true;
        ZFunc = LessEqual;
        CullMode = None;
        AlphaBlendEnable = true;
        SrcBlend = One;
        DestBlend = One;
        BlendOp = Min;
    }
}

technique shadowmap_skinnedmesh
{
    pass p0
    {
        VertexProgram = vsSkinnedMesh;
        FragmentProgram = fsShadowMapPass;
        ZEnable = true;
        ZWriteEnable = true;
        ZFunc = LessEqual;
        CullMode = None;
        AlphaBlendEnable = true;
        SrcBlend = One;
        DestBlend = One;
        BlendOp = Min;
    }
}
