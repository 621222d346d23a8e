# Engine files that compile alone, not in a batch with their neighbours: their
# file-local names clash with a neighbour's, or a name they use could silently
# resolve to a neighbour's file-local one.
set(ORVANE_UNITY_ALONE_FILES
  Engine/Core/Engine/ZK_EngineDevice.cpp
  Engine/Core/Scene/ZK_RenderElement.cpp
  Engine/Graphics/ZK_Graphics.cpp
  Engine/Models/Characters/ZK_CharacterEntity.cpp
  Engine/Models/Characters/ZK_CharacterParticles.cpp
  Engine/Models/Characters/ZK_CharacterType.cpp
  Engine/Rendering/Images/ZK_ImageHDR.cpp
  Engine/Rendering/Images/ZK_ImageJPG.cpp
  Engine/Rendering/Images/ZK_ImagePCX.cpp
  Engine/Rendering/Images/ZK_ImagePNG.cpp
  Engine/Rendering/Methods/ZK_RenderMethodsTwoTexture.cpp
  Engine/Rendering/Textures/ZK_Texture.cpp
  Engine/Rendering/Textures/ZK_UserTexture.cpp
  Engine/Services/Script/ZK_ScriptScene.cpp
  Engine/Terrain/Shadows/ZK_ShadowMap.cpp
  Engine/Terrain/Shadows/ZK_ShadowVolume.cpp
  Engine/Terrain/ZK_Terrain.cpp
  Engine/Core/State/ZK_DepthBuffer.cpp
  Engine/Rendering/Methods/ZK_RenderMethodsBump.cpp
  Engine/Rendering/Shaders/ZK_VertexShader.cpp
  Engine/Rendering/Shaders/ZK_VertexShaderConstants.cpp
)
