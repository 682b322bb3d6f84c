; The Windows installer: a per-user install (no administrator rights) into
; %LOCALAPPDATA%\Programs\Varnelo, which is also the program folder, with a Start-menu entry and
; an entry in the list of installed programs. scripts/windows/package makes it:
;   makensis -DVERSION=... -DOUTFILE=... -DFILES=files.nsh packaging/varnelo.nsi
; FILES defines the macros ProgramFiles, ShippedFiles and RemoveProgramFiles from the staged
; folder.
Unicode true
; The program is 64-bit, and so is the installer (wine64 runs no 32-bit one).
Target amd64-unicode
SetCompressor /SOLID lzma
!include "${FILES}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Varnelo"

Name "Varnelo ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Varnelo"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Varnelo"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  ; The program itself is replaced by each install.
  SetOverwrite on
  !insertmacro ProgramFiles
  ; The settings, tables and page that the folder already has are the user's: an update keeps
  ; them, as the Linux program keeps its data folder's copies.
  SetOverwrite off
  !insertmacro ShippedFiles
  SetOverwrite on
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Varnelo.lnk" "$INSTDIR\varnelo.exe" "" "$INSTDIR\varnelo.exe" 0
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Varnelo"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\varnelo.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes the program and its entries; the tables, settings and everything else of the
; operator's in the folder stay, and so does the folder with them.
Section "Uninstall"
  SetShellVarContext current
  !insertmacro RemoveProgramFiles
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Varnelo.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
