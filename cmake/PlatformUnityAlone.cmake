# Platform files that compile alone, not in a batch with their neighbours: their
# file-local names clash with a neighbour's, or a name they use could silently
# resolve to a neighbour's file-local one.
set(ORVANE_UNITY_ALONE_FILES
  Platform/D3DX/Tex/D3DX9SaveTGA.cpp
  Platform/D3DX/Tex/D3DX9TexDDS.cpp
  Platform/Dialogs/Dialogs.cpp
  Platform/Dialogs/GtkLibrary.cpp
  Platform/Direct3D/D3D9DeviceState.cpp
  Platform/Direct3D/D3D9Device.cpp
  Platform/Input/XInput.cpp
)
