; The Windows installer of the tool (scripts/package-windows.sh runs makensis on it):
;   makensis -DSTAGE=<the zip's folder> -DBUILD=<build-win> -DOUTFILE=<setup.exe> qxtool.nsi
; It installs the zip's folder into Program Files, adds the menu entry, the desktop shortcut and
; the folder to the PATH (for qxcli), and registers the uninstaller with Windows' list of programs.
; The uninstaller removes only the files it installed: settings the user made stay.

; A 64-bit installer for 64-bit programs (and a wine without its 32-bit half runs it).
Target amd64-unicode
!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "WinMessages.nsh"
!include "WordFunc.nsh"
!include "x64.nsh"
!include "${BUILD}/installer/version.nsh"

!define PRODUCT "QX2760L"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\qxtool"
!define ENVIRONMENT_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
; A longer PATH than this would be cut at NSIS's string length; it is then left alone.
!define PATH_LIMIT 1000

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\qxtool"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION_MAJOR}.${VERSION_MINOR}.0.0"
VIAddVersionKey /LANG=0 "ProductName" "QX2760L service tool"
VIAddVersionKey /LANG=0 "FileDescription" "QX2760L service tool setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "QX2760L tool maintainers"
VIAddVersionKey /LANG=0 "LegalCopyright" "QX2760L tool maintainers"

!define MUI_ICON "${BUILD}/packaging/windows/qxtool.ico"
!define MUI_UNICON "${BUILD}/packaging/windows/qxtool.ico"
!define MUI_ABORTWARNING
!define MUI_LANGDLL_ALLLANGUAGES
; The uninstaller speaks the installer's language, and so finds the menu entries by their names.
!define MUI_LANGDLL_REGISTRY_ROOT HKLM
!define MUI_LANGDLL_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MUI_LANGDLL_REGISTRY_VALUENAME "InstallerLanguage"
!define MUI_FINISHPAGE_RUN "$INSTDIR\qxtool.exe"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"

LangString MENU_TOOL ${LANG_SIMPCHINESE} "QX2760L 温湿度一体式模块工具软件"
LangString MENU_TOOL ${LANG_ENGLISH} "QX2760L Service Tool"
LangString MENU_PROMPT ${LANG_SIMPCHINESE} "qxcli 命令提示符"
LangString MENU_PROMPT ${LANG_ENGLISH} "qxcli command prompt"
LangString MENU_README ${LANG_SIMPCHINESE} "说明 (README)"
LangString MENU_README ${LANG_ENGLISH} "README"
LangString MENU_UNINSTALL ${LANG_SIMPCHINESE} "卸载"
LangString MENU_UNINSTALL ${LANG_ENGLISH} "Uninstall"
LangString PATH_TOO_LONG ${LANG_SIMPCHINESE} "PATH 太长，未加入 $INSTDIR；请用开始菜单的“qxcli 命令提示符”。"
LangString PATH_TOO_LONG ${LANG_ENGLISH} "PATH is too long, $INSTDIR was not added; use the Start menu's “qxcli command prompt”."

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_ICONSTOP "64-bit Windows is needed." /SD IDOK
        Abort
    ${EndIf}
    SetRegView 64
    !insertmacro MUI_LANGDLL_DISPLAY
FunctionEnd

Function un.onInit
    SetRegView 64
    !insertmacro MUI_UNGETLANGUAGE
FunctionEnd

Section "qxtool"
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    File /r "${STAGE}/*.*"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateDirectory "$SMPROGRAMS\${PRODUCT}"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\$(MENU_TOOL).lnk" "$INSTDIR\qxtool.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\$(MENU_PROMPT).lnk" "$SYSDIR\cmd.exe" '/k "cd /d %USERPROFILE% && set PATH=$INSTDIR;%PATH% && qxcli --help"' "$INSTDIR\qxcli.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\$(MENU_README).lnk" "$INSTDIR\README.md"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\$(MENU_UNINSTALL).lnk" "$INSTDIR\uninstall.exe"
    CreateShortcut "$DESKTOP\$(MENU_TOOL).lnk" "$INSTDIR\qxtool.exe"

    ; qxcli from any command prompt.
    ReadRegStr $0 HKLM "${ENVIRONMENT_KEY}" "Path"
    StrLen $1 $0
    ClearErrors
    ${WordFind} "$0" "$INSTDIR" "E*" $2
    ${If} ${Errors}
        ${If} $1 < ${PATH_LIMIT}
            ${If} $0 == ""
                WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$INSTDIR"
            ${Else}
                WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$0;$INSTDIR"
            ${EndIf}
            SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=2000
        ${Else}
            DetailPrint "$(PATH_TOO_LONG)"
        ${EndIf}
    ${EndIf}

    ; Windows' list of programs.
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} $(MENU_TOOL)"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "VersionMajor" ${VERSION_MAJOR}
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "VersionMinor" ${VERSION_MINOR}
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "QX2760L tool maintainers"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\qxtool.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext all
    ; The installed files by name (made from the zip's folder); settings files beside them stay.
    !include "${BUILD}/installer/uninstall-files.nsh"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"

    Delete "$SMPROGRAMS\${PRODUCT}\$(MENU_TOOL).lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\$(MENU_PROMPT).lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\$(MENU_README).lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\$(MENU_UNINSTALL).lnk"
    RMDir "$SMPROGRAMS\${PRODUCT}"
    Delete "$DESKTOP\$(MENU_TOOL).lnk"

    ReadRegStr $0 HKLM "${ENVIRONMENT_KEY}" "Path"
    ${WordReplace} "$0" ";$INSTDIR" "" "+" $1
    ${WordReplace} "$1" "$INSTDIR" "" "+" $1
    ${If} $1 != $0
        WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$1"
        SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=2000
    ${EndIf}

    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
