# The game folder's desktop entry (Velmora.desktop): starts the updater from the game folder, with
# the application icon Velmora.png beside it. Included by Game.cmake at configure time for the build's
# game folder and by the install script for the installed one, since both name the folder absolutely.

# Writes the entry for the game folder `dir` (absolute) to the file `out`.
function(vlm_write_desktop_entry dir out)
  # A string value keeps backslashes only doubled; Exec further quotes the program and escapes
  # " ` $ \ inside the quotes, and doubles % (a field code otherwise).
  string(REPLACE "\\" "\\\\" value_dir "${dir}")
  set(program "${dir}/VLMUpdater")
  foreach(c "\\" "\"" "`" "$")
    string(REPLACE "${c}" "\\${c}" program "${program}")
  endforeach()
  string(REPLACE "\\" "\\\\" program "${program}")
  string(REPLACE "%" "%%" program "${program}")
  file(WRITE "${out}" "[Desktop Entry]
Type=Application
Version=1.0
Name=Velmora Online
GenericName=Jeu de cartes en ligne
Comment=Met le jeu à jour et lance Velmora Online
Exec=\"${program}\"
Path=${value_dir}
Icon=${value_dir}/Velmora.png
Terminal=false
Categories=Game;CardGame;
")
  # Desktops start an entry that lies outside their menus only when it is executable.
  file(CHMOD "${out}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
       WORLD_READ WORLD_EXECUTE)
endfunction()
